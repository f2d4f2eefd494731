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

  // The endpoint of the command invoked last: a page mostly repeats one
  // command, and its URL is the same text every time.
  let lastCommand = null
  let lastEndpoint = ''
  // Only a text is kept: another value may convert differently next time.
  function endpointOf(cmd) {
    const text = typeof cmd === 'string'
    if (text && cmd === lastCommand) {
      return lastEndpoint
    }
    const endpoint = window.__SHELL_INTERNALS__.convertFileSrc(cmd, 'ipc')
    if (text) {
      lastCommand = cmd
      lastEndpoint = endpoint
    }
    return endpoint
  }

  // The body of an answer, read by its type.
  function readBody(response) {
    const header = response.headers.get('Content-Type') || ''
    const comma = header.indexOf(',')
    const contentType = comma < 0 ? header : header.slice(0, comma)
    if (contentType === 'application/json') {
      return response.json()
    }
    if (contentType === 'text/plain') {
      return response.text()
    }
    return response.arrayBuffer()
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
    // A failed request or an unreadable answer sends this invocation, and
    // every later one, over the message channel.
    function fallBack(failure) {
      console.warn(
        'IPC custom protocol failed, Shell will now use the postMessage interface instead',
        failure
      )
      customProtocolIpcFailed = true
      sendIpcMessage(message)
    }
    // The answer goes to the callback it names: the result's when
    // "Shell-Response" is "ok", the error's otherwise. Each step hands its
    // promise on directly, without a chain of its own.
    fetch(endpointOf(cmd), {
      method: 'POST',
      body: data,
      headers
    }).then(function (response) {
      const id = response.headers.get('Shell-Response') === 'ok' ? callback : error
      readBody(response).then(function (body) {
        window.__SHELL_INTERNALS__.runCallback(id, body)
      }, fallBack)
    }, fallBack)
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
