// Shared by the frame suite's pages: reporting to the suite's server, and
// the checks every document makes of its own two ways across.
'use strict'

const SERVER = '{{SERVER_ORIGIN}}'
// Kept before a check replaces window.fetch.
const realFetch = window.fetch.bind(window)

function report(name, value) {
  return realFetch(SERVER + '/report/' + name, { method: 'POST', body: JSON.stringify(value) })
}

function settle(promise, ms) {
  return Promise.race([
    promise.then(
      (value) => ({ resolved: value }),
      (error) => ({ rejected: typeof error === 'string' ? error : String(error) })
    ),
    new Promise((resolve) => setTimeout(() => resolve({ pending: true }), ms))
  ])
}

// Answers that reach this document for callbacks it never registered: an
// answer meant for another document. The bridge reports them with a warning.
const strayAnswers = []
const warn = console.warn.bind(console)
console.warn = function (...args) {
  if (String(args[0]).includes("Couldn't find callback id")) strayAnswers.push(String(args[0]))
  warn(...args)
}

// The command is refused before any family: remote documents are refused by
// the permission gate, local ones find no application command.
function invokeOverEndpoint() {
  return settle(window.__SHELL_INTERNALS__.invoke('do_something'), 5000)
}

// Once the endpoint has failed, a document keeps to the message channel.
function invokeOverMessageChannel(ms) {
  window.fetch = () => Promise.reject(new TypeError('endpoint blocked by the test'))
  return settle(window.__SHELL_INTERNALS__.invoke('do_something'), ms)
}

// The engine's handler must not be reachable from the page's own scripts.
function directHandler() {
  return window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc
    ? 'reachable'
    : 'missing'
}
