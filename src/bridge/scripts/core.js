;(function () {
  const osName = __TEMPLATE_os_name__
  const protocolScheme = __TEMPLATE_protocol_scheme__
  const internals = window.__SHELL_INTERNALS__

  function define(name, value) {
    Object.defineProperty(internals, name, { value })
  }

  // Ids are random rather than counted so that a page cannot predict the
  // id of another caller's pending answer. The random source fills a batch
  // at a time: a call into it per id cost as much as the rest of an
  // invocation's page-side work.
  const idSource = new Uint32Array(1024)
  let idsLeft = 0
  function randomId() {
    if (idsLeft === 0) {
      window.crypto.getRandomValues(idSource)
      idsLeft = idSource.length
    }
    idsLeft -= 1
    return idSource[idsLeft]
  }

  const callbacks = new Map()

  // An id that no registered callback holds: two calls sharing an id would
  // each be settled by the other's answer. Register under it before drawing
  // the next one.
  function freeId() {
    let id = randomId()
    while (callbacks.has(id)) {
      id = randomId()
    }
    return id
  }

  define('convertFileSrc', function convertFileSrc(filePath, protocol = 'asset') {
    const path = encodeURIComponent(filePath)
    return osName === 'windows'
      ? `${protocolScheme}://${protocol}.localhost/${path}`
      : `${protocol}://localhost/${path}`
  })

  define('transformCallback', function transformCallback(callback, once = false) {
    const id = freeId()
    callbacks.set(id, function (data) {
      if (once) {
        callbacks.delete(id)
      }
      return callback && callback(data)
    })
    return id
  })

  define('unregisterCallback', function unregisterCallback(id) {
    callbacks.delete(id)
  })

  // Answers may arrive for callbacks of an earlier document; neither they nor
  // a failing callback may throw into the script that delivers them.
  define('runCallback', function runCallback(id, data) {
    const callback = callbacks.get(id)
    if (!callback) {
      console.warn(
        `[Shell] Couldn't find callback id ${id}. This can happen when the page was ` +
          'reloaded while the native side was still working on an asynchronous operation.'
      )
      return
    }
    try {
      callback(data)
    } catch (error) {
      console.error(error)
    }
  })

  define('callbacks', callbacks)

  // Invocations made before the dispatcher exists wait here; one poll loop
  // at a time drains them in order once it appears.
  const waiting = []
  let polling = false

  function dispatchWhenReady(message) {
    if (waiting.length === 0 && typeof internals.ipc === 'function') {
      internals.ipc(message)
      return
    }
    waiting.push(message)
    if (polling) {
      return
    }
    polling = true
    const timer = setInterval(function () {
      if (typeof internals.ipc !== 'function') {
        return
      }
      clearInterval(timer)
      polling = false
      for (const queued of waiting.splice(0)) {
        internals.ipc(queued)
      }
    }, 50)
  }

  // The pair of one invocation, registered as two once callbacks would be
  // but without a wrapper around each: every entry first removes itself,
  // then settles the promise and removes the other.
  define('invoke', function invoke(cmd, payload = {}, options) {
    return new Promise(function (resolve, reject) {
      const callback = freeId()
      callbacks.set(callback, function (result) {
        callbacks.delete(callback)
        resolve(result)
        callbacks.delete(error)
      })
      const error = freeId()
      callbacks.set(error, function (failure) {
        callbacks.delete(error)
        reject(failure)
        callbacks.delete(callback)
      })
      dispatchWhenReady({ cmd, callback, error, payload, options })
    })
  })
})()
