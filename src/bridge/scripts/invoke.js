// The way an invocation crosses to the native side: a POST to the invoke
// endpoint, or, once that has failed in this document, the message channel.
;(function () {
  const osName = __TEMPLATE_os_name__
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__
  const invokeKey = __TEMPLATE_invoke_key__
  const processIpcMessage = __RAW_process_ipc_message_fn__

  // Web views of these systems hand request bodies to the invoke endpoint;
  // elsewhere only the channel-data fetch, which has no body, goes there.
  const endpointTakesBodies = osName === 'windows' || osName === 'linux'

  let customProtocolIpcFailed = false

  function readAnswer(response) {
    const callbackKey = response.headers.get('Shell-Response') === 'ok' ? 'callback' : 'error'
    const contentType = (response.headers.get('Content-Type') || '').split(',')[0]
    let body
    if (contentType === 'application/json') {
      body = response.json()
    } else if (contentType === 'text/plain') {
      body = response.text()
    } else {
      body = response.arrayBuffer()
    }
    return body.then(function (data) {
      return [callbackKey, data]
    })
  }

  function sendOverEndpoint(message) {
    const { cmd, callback, error, payload, options } = message
    const { contentType, data } = processIpcMessage(payload)
    const bridgeHeaders = {
      'Content-Type': contentType,
      'Shell-Callback': callback,
      'Shell-Error': error,
      'Shell-Invoke-Key': invokeKey
    }
    // The caller's own headers go first and lose to the bridge's whatever
    // their case; without any, the bridge's are all there is to send.
    let headers = bridgeHeaders
    if (options && options.headers) {
      headers = new Headers(options.headers)
      for (const name of Object.keys(bridgeHeaders)) {
        headers.set(name, bridgeHeaders[name])
      }
    }
    fetch(window.__SHELL_INTERNALS__.convertFileSrc(cmd, 'ipc'), {
      method: 'POST',
      body: data,
      headers
    })
      .then(readAnswer)
      .then(
        function ([callbackKey, data]) {
          window.__SHELL_INTERNALS__.runCallback(message[callbackKey], data)
        },
        function (failure) {
          console.warn(
            'IPC custom protocol failed, Shell will now use the postMessage interface instead',
            failure
          )
          customProtocolIpcFailed = true
          sendIpcMessage(message)
        }
      )
  }

  function sendOverMessageChannel(message) {
    const { cmd, callback, error, payload, options } = message
    const { data } = processIpcMessage({
      cmd,
      callback,
      error,
      options: { ...options, customProtocolIpcBlocked: customProtocolIpcFailed },
      payload,
      __SHELL_INVOKE_KEY__: invokeKey
    })
    window.ipc.postMessage(data)
  }

  function sendIpcMessage(message) {
    const useEndpoint =
      !customProtocolIpcFailed && (endpointTakesBodies || message.cmd === fetchChannelDataCommand)
    if (useEndpoint) {
      sendOverEndpoint(message)
    } else {
      sendOverMessageChannel(message)
    }
  }

  Object.defineProperty(window.__SHELL_INTERNALS__, 'postMessage', { value: sendIpcMessage })
})()
