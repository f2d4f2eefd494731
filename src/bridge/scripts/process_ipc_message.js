(function () {
  // One replacer for every call: a function made per call is an allocation
  // on every invocation.
  function toJsonValue(_key, value) {
    if (value instanceof Map) {
      return Object.fromEntries(value.entries())
    }
    if (value instanceof Uint8Array) {
      return Array.from(value)
    }
    if (value instanceof ArrayBuffer) {
      return Array.from(new Uint8Array(value))
    }
    if (
      value !== null &&
      typeof value === 'object' &&
      '__SHELL_TO_IPC_KEY__' in value &&
      typeof value['__SHELL_TO_IPC_KEY__'] === 'function'
    ) {
      return value['__SHELL_TO_IPC_KEY__']()
    }
    return value
  }

  return function processIpcMessage(message) {
    // Binary payloads travel as they are; everything else as JSON.
    if (message instanceof ArrayBuffer || ArrayBuffer.isView(message) || Array.isArray(message)) {
      return { contentType: 'application/octet-stream', data: message }
    }
    return { contentType: 'application/json', data: JSON.stringify(message, toJsonValue) }
  }
})()
