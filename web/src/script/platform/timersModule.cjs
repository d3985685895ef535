// Node's timers module for the bundled libraries, on the runtime's own timers.
module.exports = {
  setImmediate: (callback, ...args) => setTimeout(callback, 0, ...args),
  clearImmediate: (id) => clearTimeout(id),
};
