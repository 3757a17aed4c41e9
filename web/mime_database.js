// Runs before the program starts: the MIME database that charset names are
// looked up in lies in the module's own file system (--embed-file), where
// the registry's stand-in reads it.
Module.preRun = [].concat(Module.preRun || [], () => {
  if (!ENV.QUORNEL_MIME_DATABASE) ENV.QUORNEL_MIME_DATABASE = "/quornel/mime_database.reg";
});
