// Invocations from a remote page: the POST to the invoke endpoint, its
// answer, and the switch to the message channel when the POST fails.
import assert from 'node:assert/strict'
import { after, before, describe, test } from 'node:test'

import { launchBrowser, openBridgePage, remoteOrigin } from './bridge_page.mjs'

let browser
before(async () => {
  browser = await launchBrowser()
})
after(async () => {
  await browser.close()
})

const kSetTitleRefusal = 'Command plugin:window|set_title not allowed by ACL'

function invokeInPage(page, cmd, payload, options) {
  return page.evaluate(
    ([command, args, opts]) =>
      window.__SHELL_INTERNALS__.invoke(command, args, opts).then(
        (value) => ({ resolved: value }),
        (error) => ({ rejected: error })
      ),
    [cmd, payload, options]
  )
}

describe('over the invoke endpoint', () => {
  let bridge
  before(async () => {
    bridge = await openBridgePage(browser)
  })
  after(async () => {
    await bridge.close()
  })

  test('a refused command rejects with the refusal text', async () => {
    const outcome = await invokeInPage(bridge.page, 'plugin:window|set_title', { title: 'x' })
    assert.deepEqual(outcome, { rejected: kSetTitleRefusal })
    assert.equal(bridge.record.messages.length, 0)
  })

  test('the POST carries the bridge headers over the caller\'s own', async () => {
    const outcome = await invokeInPage(
      bridge.page,
      'plugin:window|set_title',
      {},
      { headers: { 'Shell-Callback': '1', 'Shell-Invoke-Key': 'forged', 'X-Extra': 'yes' } }
    )
    assert.deepEqual(outcome, { rejected: kSetTitleRefusal })
    const post = bridge.record.posts.findLast((p) => p.method === 'POST')
    assert.equal(post.command, 'plugin:window|set_title')
    assert.equal(post.headers['x-extra'], 'yes')
    assert.equal(post.headers['content-type'], 'application/json')
    assert.equal(post.headers.origin, remoteOrigin)
    assert.match(post.headers['shell-callback'], /^\d+$/)
    assert.match(post.headers['shell-error'], /^\d+$/)
    assert.notEqual(post.headers['shell-callback'], '1')
    assert.equal(post.headers['shell-invoke-key'].length, 20)
    assert.notEqual(post.headers['shell-invoke-key'], 'forged')
  })

  const kPayloads = [
    {
      name: 'no payload is an empty object',
      payload: 'undefined',
      contentType: 'application/json',
      body: '{}'
    },
    {
      name: 'Map, Uint8Array and ArrayBuffer become plain JSON at any depth',
      payload: `({ m: new Map([['a', 1], ['b', new Uint8Array([2, 3])]]),
                   list: [new Uint8Array([4]).buffer], n: null })`,
      contentType: 'application/json',
      body: '{"m":{"a":1,"b":[2,3]},"list":[[4]],"n":null}'
    },
    {
      name: 'an object with the conversion key is replaced by its result',
      payload: `({ inner: { __SHELL_TO_IPC_KEY__: () => ({ converted: true }) } })`,
      contentType: 'application/json',
      body: '{"inner":{"converted":true}}'
    },
    {
      name: 'texts, numbers, booleans and nulls as JSON writes them',
      payload: `({ s: 'a"b', n: NaN, b: false, z: null, u: undefined, 2: -0, f() {} })`,
      contentType: 'application/json',
      body: '{"2":0,"s":"a\\"b","n":null,"b":false,"z":null}'
    },
    {
      name: 'each value is read once, before and beside values the bridge converts',
      payload: `(() => {
        let reads = 0
        return { get first() { return ++reads }, m: new Map([['x', 1]]), get last() { return ++reads } }
      })()`,
      contentType: 'application/json',
      body: '{"first":1,"m":{"x":1},"last":2}'
    },
    {
      name: 'an own "__proto__" key stays a key',
      payload: `JSON.parse('{"__proto__":5,"t":"x"}')`,
      contentType: 'application/json',
      body: '{"__proto__":5,"t":"x"}'
    },
    {
      name: 'a payload with toJSON is converted after it',
      payload: `({ toJSON: () => new Map([['k', new Uint8Array([1])]]) })`,
      contentType: 'application/json',
      body: '{"k":[1]}'
    },
    {
      name: 'an ArrayBuffer is sent as bytes',
      payload: 'new Uint8Array([0, 255, 7]).buffer',
      contentType: 'application/octet-stream',
      bytes: [0, 255, 7]
    },
    {
      name: 'a typed array is sent as bytes',
      payload: 'new Uint8Array([9, 8])',
      contentType: 'application/octet-stream',
      bytes: [9, 8]
    }
  ]
  for (const c of kPayloads) {
    test(`payload encoding: ${c.name}`, async () => {
      const outcome = await bridge.page.evaluate(
        (expression) =>
          window.__SHELL_INTERNALS__
            .invoke('plugin:app|version', (0, eval)(expression))
            .then(() => 'resolved', (error) => error),
        c.payload
      )
      assert.equal(outcome, 'Command plugin:app|version not allowed by ACL')
      const post = bridge.record.posts.findLast((p) => p.method === 'POST')
      assert.equal(post.headers['content-type'], c.contentType)
      if (c.body !== undefined) assert.equal(post.body.toString('utf8'), c.body)
      if (c.bytes !== undefined) assert.deepEqual([...post.body], c.bytes)
    })
  }

  test('the channel-data fetch passes the gate and answers from the queue', async () => {
    const unknown = await invokeInPage(bridge.page, 'plugin:__SHELL_CHANNEL__|fetch', null, {
      headers: { 'Shell-Channel-Id': '4000000000' }
    })
    assert.deepEqual(unknown, { rejected: 'data not found' })
    const missing = await invokeInPage(bridge.page, 'plugin:__SHELL_CHANNEL__|fetch', null)
    assert.deepEqual(missing, { rejected: 'missing channel id header' })
  })

  test('each POST goes to the endpoint of its own command', async () => {
    const before = bridge.record.postedCommands().length
    const outcomes = await bridge.page.evaluate(async () => {
      const internals = window.__SHELL_INTERNALS__
      let text = 'plugin:window|close'
      // An object command is read afresh each time it is sent.
      const changing = { toString: () => text }
      const sent = ['plugin:app|version', 'plugin:app|version', 'plugin:window|close',
        'plugin:app|version', changing]
      const outcomes = []
      for (const cmd of sent) {
        outcomes.push(await internals.invoke(cmd).catch((error) => error))
      }
      text = 'plugin:app|name'
      outcomes.push(await internals.invoke(changing).catch((error) => error))
      return outcomes
    })
    assert.deepEqual(bridge.record.postedCommands().slice(before), [
      'plugin:app|version',
      'plugin:app|version',
      'plugin:window|close',
      'plugin:app|version',
      'plugin:window|close',
      'plugin:app|name'
    ])
    assert.equal(outcomes[2], 'Command plugin:window|close not allowed by ACL')
    assert.equal(outcomes[5], 'Command plugin:app|name not allowed by ACL')
  })

  test('answers leave no callback behind', async () => {
    await invokeInPage(bridge.page, 'plugin:window|close')
    assert.equal(await bridge.page.evaluate(() => window.__SHELL_INTERNALS__.callbacks.size), 0)
  })
})

// A random source whose first batch repeats one value: every id it gives
// after the first is taken, and later batches are all distinct.
const kRepeatingRandomSource = `{
  let batch = 0
  window.crypto.getRandomValues = function (array) {
    for (let i = 0; i < array.length; i += 1) {
      array[i] = batch === 0 ? 7 : batch * 100000 + i
    }
    batch += 1
    return array
  }
}`

test('ids already taken are drawn again, so each call is settled by its own answer', async () => {
  const bridge = await openBridgePage(browser, { beforeBridge: kRepeatingRandomSource })
  try {
    const outcome = await bridge.page.evaluate(async () => {
      const internals = window.__SHELL_INTERNALS__
      const kept = internals.transformCallback(() => 'kept')
      // A call whose answer went to another never settles.
      const unsettled = new Promise((resolve) => setTimeout(() => resolve('unsettled'), 3000))
      const pending = ['plugin:window|close', 'plugin:app|name'].map((cmd) =>
        Promise.race([internals.invoke(cmd).catch((error) => error), unsettled])
      )
      const other = internals.transformCallback(() => 'other')
      return {
        settled: await Promise.all(pending),
        kept: internals.callbacks.get(kept)(),
        other: internals.callbacks.get(other)(),
        left: internals.callbacks.size
      }
    })
    assert.deepEqual(outcome, {
      settled: [
        'Command plugin:window|close not allowed by ACL',
        'Command plugin:app|name not allowed by ACL'
      ],
      kept: 'kept',
      other: 'other',
      left: 2
    })
    const ids = bridge.record.posts
      .filter((post) => post.method === 'POST')
      .flatMap((post) => [post.headers['shell-callback'], post.headers['shell-error']])
    assert.equal(ids.length, 4)
    assert.equal(new Set(ids).size, 4)
  } finally {
    await bridge.close()
  }
})

describe('after a failed POST', () => {
  let bridge
  before(async () => {
    bridge = await openBridgePage(browser, { abortPosts: true })
  })
  after(async () => {
    await bridge.close()
  })

  test('the document warns, switches to the message channel and still gets its answer', async () => {
    const outcome = await invokeInPage(bridge.page, 'plugin:window|set_title', { title: 'x' }, {
      headers: { 'X-Extra': 'yes' }
    })
    assert.deepEqual(outcome, { rejected: kSetTitleRefusal })
    assert.equal(bridge.record.postedCommands().length, 1)
    assert.ok(
      bridge.record.console.some(
        (m) =>
          m.type === 'warning' &&
          m.text.startsWith('IPC custom protocol failed, Shell will now use the postMessage interface instead')
      )
    )
    assert.equal(bridge.record.messages.length, 1)
    const message = JSON.parse(bridge.record.messages[0])
    assert.deepEqual(Object.keys(message), [
      'cmd',
      'callback',
      'error',
      'options',
      'payload',
      '__SHELL_INVOKE_KEY__'
    ])
    assert.equal(message.cmd, 'plugin:window|set_title')
    assert.deepEqual(message.options, { headers: { 'X-Extra': 'yes' }, customProtocolIpcBlocked: true })
    assert.deepEqual(message.payload, { title: 'x' })
    assert.equal(message.__SHELL_INVOKE_KEY__.length, 20)
    assert.deepEqual(bridge.record.evalErrors, [])
  })

  test('later invocations go straight to the message channel', async () => {
    const posts = bridge.record.postedCommands().length
    const outcome = await invokeInPage(bridge.page, 'plugin:__SHELL_CHANNEL__|fetch', null, {
      headers: { 'Shell-Channel-Id': '7' }
    })
    assert.deepEqual(outcome, { rejected: 'data not found' })
    assert.equal(bridge.record.postedCommands().length, posts)
    const message = JSON.parse(bridge.record.messages.at(-1))
    assert.equal(message.cmd, 'plugin:__SHELL_CHANNEL__|fetch')
    assert.equal(message.options.customProtocolIpcBlocked, true)
  })

  test('a message that cannot be decoded is reported in the console and answers nothing', async () => {
    const evaluated = bridge.record.evaluated.length
    await bridge.page.evaluate(() => window.ipc.postMessage('{"cmd":"x"}'))
    const outcome = await invokeInPage(bridge.page, 'plugin:window|close')
    assert.deepEqual(outcome, { rejected: 'Command plugin:window|close not allowed by ACL' })
    // The refusal's script comes after the one for the broken message.
    const scripts = bridge.record.evaluated.slice(evaluated)
    assert.equal(scripts.length, 2)
    assert.match(scripts[0], /^console\.error\(".+"\)$/)
    const reported = JSON.parse(scripts[0].slice('console.error('.length, -1))
    assert.ok(bridge.record.console.some((m) => m.type === 'error' && m.text === reported))
  })
})
