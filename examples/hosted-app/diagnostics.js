// Diagnostics for the people who build the hosted application: what the
// desktop shell gives this page, read live from the page's side only.
'use strict'

const internals = window.__SHELL_INTERNALS__
const inShell = window.isShell === true && typeof internals === 'object'
const invokedCommand = 'plugin:app|version'
const runCounterKey = 'pavo-diagnostics-runs'

function show(id, text, state) {
  const element = document.getElementById(id)
  element.textContent = text
  if (state) element.dataset.state = state
}

function describe(value) {
  if (value === undefined) return 'absent'
  return JSON.stringify(value) ?? String(value)
}

function showGlobals() {
  const list = document.getElementById('globals')
  const rows = [
    ['window.isShell', describe(window.isShell)],
    ['window label', describe(internals?.metadata?.currentWindow?.label)],
    ['web view label', describe(internals?.metadata?.currentWebview?.label)],
    ['bridge pattern', describe(internals?.__SHELL_PATTERN__)],
    ['path separator', describe(internals?.plugins?.path?.sep)],
    ['path delimiter', describe(internals?.plugins?.path?.delimiter)],
    ['local origin', inShell ? new URL(internals.convertFileSrc('', 'shell')).origin : 'absent'],
    ['invoke endpoint', inShell ? internals.convertFileSrc(invokedCommand, 'ipc') : 'absent'],
    ['message channel', typeof window.ipc?.postMessage === 'function' ? 'present' : 'absent'],
    ['user agent', navigator.userAgent]
  ]
  for (const [name, value] of rows) {
    const term = document.createElement('dt')
    term.textContent = name
    const detail = document.createElement('dd')
    const code = document.createElement('code')
    code.textContent = value
    detail.append(code)
    list.append(term, detail)
  }
}

// The key travels in a request header of the invocation; the page watches
// that one request go by to learn whether a key is sent, and never keeps
// or shows the key itself.
function watchInvokeKey() {
  const realFetch = window.fetch
  let seen = null
  window.fetch = function (resource, init) {
    const headers = new Headers(init?.headers || {})
    if (headers.has('Shell-Invoke-Key')) {
      seen = headers.get('Shell-Invoke-Key').length
    }
    return realFetch.call(this, resource, init)
  }
  return function stopWatching() {
    window.fetch = realFetch
    return seen
  }
}

async function invokeOnce() {
  show('invoke-command', invokedCommand)
  if (!inShell) {
    show('invoke-key', 'not in the desktop shell', 'bad')
    show('invoke-answer', 'no bridge on this page', 'bad')
    return
  }
  const stopWatching = watchInvokeKey()
  let outcome
  try {
    outcome = { answer: await internals.invoke(invokedCommand) }
  } catch (failure) {
    outcome = { refusal: failure instanceof Error ? failure.message : String(failure) }
  }
  const keyLength = stopWatching()
  show(
    'invoke-key',
    keyLength === null
      ? 'not seen on the request (the message channel may have carried it)'
      : `present: sent with the request, ${keyLength} characters (value not shown)`,
    keyLength === null ? 'bad' : 'good'
  )
  if ('refusal' in outcome) {
    show('invoke-answer', `refused: ${outcome.refusal}`, 'good')
  } else {
    show('invoke-answer', `answered: ${JSON.stringify(outcome.answer)}`, 'bad')
  }
}

async function fetchLocalOrigin() {
  if (!inShell) {
    show('local-url', 'absent')
    show('local-result', 'not in the desktop shell', 'bad')
    return
  }
  const url = internals.convertFileSrc('', 'shell')
  show('local-url', url)
  try {
    const response = await fetch(url)
    const body = await response.text()
    const title = new DOMParser().parseFromString(body, 'text/html').title
    show(
      'local-result',
      `${response.status} ${response.headers.get('Content-Type') || ''}, ${body.length} characters, ` +
        `title ${JSON.stringify(title)}`,
      response.ok ? 'good' : 'bad'
    )
  } catch (failure) {
    show('local-result', `failed: ${failure.message || failure}`, 'bad')
  }
}

function followTheme() {
  const dark = window.matchMedia('(prefers-color-scheme: dark)')
  const update = () => show('theme', dark.matches ? 'dark' : 'light')
  dark.addEventListener('change', update)
  update()
}

function followSize() {
  const update = () =>
    show(
      'size',
      `${window.innerWidth} × ${window.innerHeight} CSS pixels at ${window.devicePixelRatio}× ` +
        `(outer ${window.outerWidth} × ${window.outerHeight})`
    )
  window.addEventListener('resize', update)
  update()
}

function countRun() {
  try {
    const runs = (Number.parseInt(localStorage.getItem(runCounterKey), 10) || 0) + 1
    localStorage.setItem(runCounterKey, String(runs))
    show(
      'runs',
      runs === 1 ? '1 (first run with this profile)' : `${runs} (the profile kept the count)`,
      'good'
    )
  } catch (failure) {
    show('runs', `storage unavailable: ${failure.message || failure}`, 'bad')
  }
}

show('page-origin', window.location.origin)
showGlobals()
followTheme()
followSize()
countRun()
invokeOnce()
fetchLocalOrigin()
