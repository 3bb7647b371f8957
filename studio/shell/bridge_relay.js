// Tessil Studio command bridge, relay. Runs in the shell's isolated script
// world of the app page's top frame (tessil://app only), the one world where
// the native message handler exists: foreign pages and frames never see it.
// It forwards each request of bridge_page.js to the native side and hands
// the reply envelope back; see bridge_page.js for the page's API.
(() => {
  'use strict';
  const REQUEST_EVENT = 'tessil-bridge-request';
  const REPLY_EVENT = 'tessil-bridge-reply';
  const BAD_MESSAGE = '{"ok":false,"error":{"code":"BRIDGE_BAD_MESSAGE","message":"The bridge message is malformed."}}';

  if (window.top !== window) return;
  // The handler name is kBridgeHandlerName in command_bridge.h.
  const handler = window.webkit.messageHandlers.tessil;

  // The native side answers with the envelope's JSON text, which passes on
  // unparsed so that its member order reaches the page as it was written.
  function reply(id, envelope) {
    const text = typeof envelope === 'string' ? envelope : BAD_MESSAGE;
    document.dispatchEvent(new CustomEvent(REPLY_EVENT, { detail: `{"id":${id},"envelope":${text}}` }));
  }

  document.addEventListener(REQUEST_EVENT, (event) => {
    if (typeof event.detail !== 'string') return;
    let request;
    try {
      request = JSON.parse(event.detail);
    } catch {
      return;
    }
    if (request === null || typeof request !== 'object' || !Number.isSafeInteger(request.id)) return;
    const { id, name, args } = request;
    handler.postMessage(JSON.stringify({ name, args })).then(
      (envelope) => reply(id, envelope),
      () => reply(id, BAD_MESSAGE),
    );
  });
})();
