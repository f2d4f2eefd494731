// Run by the test module in the local origin's placeholder page, as the
// body of an async function: the same checks as the remote start page, with
// a frame of the remote origin inside. The script's own text carries the
// common part, which the suite puts in front.
await new Promise((resolve) => {
  window.addEventListener('message', (event) => {
    if (event.data === 'frame-done') resolve()
  })
  const frame = document.createElement('iframe')
  frame.src = '{{FRAME_ORIGIN}}/frame.html?top=local'
  document.body.appendChild(frame)
})
const results = { direct_handler: directHandler() }
results.endpoint = await invokeOverEndpoint()
results.message_channel = await invokeOverMessageChannel(5000)
results.stray_answers = strayAnswers.length
await report('local-top', results)
return JSON.stringify(results)
