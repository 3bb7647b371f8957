// Shell test page: asks the bridge for engine_info and shows the answer.
const out = document.getElementById('root');
window.__TESSIL__.invoke('engine_info', {}).then(
  (result) => { out.textContent = 'resolved ' + JSON.stringify(result, null, 2); },
  (error) => { out.textContent = 'rejected ' + JSON.stringify(error, null, 2); },
);
