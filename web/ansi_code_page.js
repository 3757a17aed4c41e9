// Runs before the program starts. TextUnits reads the ANSI code page once,
// as the library loads (textunits/defaults.cpp), and linked in here it loads
// with the program, before main could call UseAnsiCodePage; so the
// environment says it first: Shift_JIS (932), as `quornel` and the Python
// module default to (engine/filters/plugin_settings.cpp), unless the page
// set QUORNEL_ACP itself.
Module.preRun = [].concat(Module.preRun || [], () => {
  if (!ENV.QUORNEL_ACP) ENV.QUORNEL_ACP = "932";
});
