// The page's own refused POST to the program's invoke endpoint, with the
// headers the bridge sends, and the run's invoke key it needs.

const ownPostEndpoint = 'ipc://localhost/' + encodeURIComponent('plugin:window|set_title')

// Looks `fetch` up at each call, so that a page timing it sees this POST too.
function ownPost(invokeKey, body = JSON.stringify({ title: 'Pavo' })) {
  return fetch(ownPostEndpoint, {
    method: 'POST',
    headers: {
      'Content-Type': 'application/json',
      'Shell-Callback': '3141592653',
      'Shell-Error': '2718281828',
      'Shell-Invoke-Key': invokeKey
    },
    body
  }).then((response) => response.json())
}

// Reads the run's invoke key from the bridge's own request, so that the
// page's own POSTs carry it and the program answers them as it answers the
// bridge's. `invokeOnce` makes one call through the bridge.
async function readInvokeKey(invokeOnce) {
  const pageFetch = window.fetch
  let key = ''
  window.fetch = function (url, init) {
    key = new Headers(init.headers).get('Shell-Invoke-Key')
    return pageFetch.call(window, url, init)
  }
  try {
    await invokeOnce()
  } finally {
    window.fetch = pageFetch
  }
  return key
}
