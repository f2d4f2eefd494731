// The attacks a hostile page can make on the bridge, shared by the start
// page and the frame of another origin. Each returns what the page saw; the
// suite checks that the program survived them all and answered what it must.
'use strict'

const realFetch = window.fetch.bind(window)
const TOO_DEEP = 'JSON value nested deeper than 128 levels'

function report(name, value) {
  // Plain text keeps it a simple request, so a frame of another origin may report too.
  return realFetch('{{SERVER_ORIGIN}}/report/' + name, {
    method: 'POST',
    body: JSON.stringify(value)
  })
}

// What a promise did within `ms`: resolved, rejected (the error as text),
// or nothing at all.
function settle(promise, ms) {
  return Promise.race([
    Promise.resolve(promise).then(
      (value) => ({ resolved: value }),
      (error) => ({ rejected: typeof error === 'string' ? error : String(error) })
    ),
    new Promise((resolve) => setTimeout(() => resolve({ pending: true }), ms))
  ])
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms))

function nestedText(depth) {
  return '['.repeat(depth) + ']'.repeat(depth)
}

function nestedValue(depth) {
  let value = 1
  for (let i = 0; i < depth; i++) value = [value]
  return value
}

// An invoke message as the page script would post it, with any key.
function messageText(fields, payloadText) {
  const text = JSON.stringify({
    cmd: 'plugin:event|emit',
    callback: 1,
    error: 2,
    __SHELL_INVOKE_KEY__: 'not-the-key-of-this-run',
    payload: null,
    ...fields
  })
  return payloadText === undefined
    ? text
    : text.replace('"payload":null', '"payload":' + payloadText)
}

// A POST to the invoke endpoint made by the page itself: the decoder runs
// before the key is checked, so the answer is the decoder's, key or not.
async function rawPost(command, body, headers = {}) {
  const response = await realFetch('ipc://localhost/' + encodeURIComponent(command), {
    method: 'POST',
    headers: {
      'Content-Type': 'application/json',
      'Shell-Callback': '1',
      'Shell-Error': '2',
      'Shell-Invoke-Key': 'not-the-key-of-this-run',
      ...headers
    },
    body
  })
  return { status: response.status, text: await response.text() }
}

function invoke(command, args, options) {
  return settle(window.__SHELL_INTERNALS__.invoke(command, args, options), 30000)
}

const WRONG_KEY_FLOOD = 2000

const attacks = {
  // The message that used to end the program: 100,000 nested brackets.
  deep_posted_message: async () => {
    window.ipc.postMessage(messageText({}, nestedText(100000)))
    window.ipc.postMessage(messageText({}, '['.repeat(1000000)))
    window.ipc.postMessage(messageText({}, '{"a":'.repeat(200000) + '1' + '}'.repeat(200000)))
    return 'sent'
  },
  deep_post_body: () => settle(rawPost('plugin:event|emit', nestedText(100000)), 30000),
  deep_invoke_over_the_limit: () =>
    invoke('plugin:event|emit', { event: 'e', payload: nestedValue(128) }),
  deep_invoke_at_the_limit: () =>
    invoke('plugin:event|emit', { event: 'e', payload: nestedValue(127) }),
  oversized_posted_message: async () => {
    window.ipc.postMessage(messageText({ payload: 'x'.repeat(32 << 20) }))
    return 'sent'
  },
  oversized_key: async () => {
    window.ipc.postMessage(messageText({ __SHELL_INVOKE_KEY__: 'k'.repeat(16 << 20) }))
    return 'sent'
  },
  oversized_post_body: async () => {
    const answer = await invoke('plugin:window|set_title', { title: 'x'.repeat(32 << 20) })
    return answer
  },
  long_command_name: async () => {
    const command = 'c'.repeat(1 << 20)
    const answer = await invoke(command)
    return { refusedWithTheCommand: answer.rejected === `Command ${command} not allowed by ACL` }
  },
  long_header_value: () =>
    invoke('plugin:window|set_title', { title: 'x' }, { headers: { 'X-Long': 'h'.repeat(1 << 20) } }),
  invalid_utf8_body: () =>
    settle(rawPost('plugin:event|emit', new Uint8Array([0x22, 0xff, 0xfe, 0x22])), 30000).then(
      (answer) => ({ status: answer.resolved && answer.resolved.status })
    ),
  lone_surrogates: async () => {
    window.ipc.postMessage(messageText({ cmd: 'plugin:\ud800|x\udfff', payload: '\udc00' }))
    window.ipc.postMessage('\ud800{')
    const answer = await invoke('plugin:window|set_title', { title: '\ud800\udfff\udc00' })
    return answer
  },
  non_text_messages: async () => {
    const values = [1, null, undefined, {}, [1, 2], true, new ArrayBuffer(16), new Uint8Array(4)]
    let thrown = 0
    for (const value of values) {
      try {
        window.ipc.postMessage(value)
      } catch (error) {
        thrown += 1
      }
    }
    return 'sent'
  },
  invocations_in_flight: async () => {
    const answers = await Promise.all(
      Array.from({ length: 3000 }, (_, i) => invoke('plugin:window|set_title', { title: 't' + i }))
    )
    const acl = 'Command plugin:window|set_title not allowed by ACL'
    return { refused: answers.filter((answer) => answer.rejected === acl).length }
  },
  window_open_storm: async () => {
    let opened = 0
    for (let i = 0; i < 300; i++) {
      if (window.open(i % 2 ? 'about:blank' : '/popup.html', '_blank')) opened += 1
    }
    return { opened }
  },
  wrong_key_flood: async () => {
    for (let i = 0; i < WRONG_KEY_FLOOD; i++) window.ipc.postMessage(messageText({}))
    // Never answered; started and left, as an attacker would.
    for (let i = 0; i < 200; i++) rawPost('plugin:event|emit', '{}').catch(() => {})
    // A mismatch after the burst's second is over writes the summary line.
    await pause(1500)
    window.ipc.postMessage(messageText({ __SHELL_INVOKE_KEY__: 'after-the-flood' }))
    return { sent: WRONG_KEY_FLOOD + 200 + 1 }
  }
}

// Runs `names` in order, reporting each step under `prefix` before it runs,
// so that a program that dies names the step that killed it.
async function runAttacks(prefix, names) {
  const results = {}
  for (const name of names) {
    await report(prefix + 'step', name)
    try {
      results[name] = await attacks[name]()
    } catch (error) {
      results[name] = { threw: String(error) }
    }
  }
  return results
}
