// The extension's settings as the server reads them: {"rules": [...],
// "codepage": 932, "severity": "warning"}, sent as initializationOptions and
// again in each workspace/didChangeConfiguration. A setting left unset is
// left out, so that the server's default (and the project's .quornel.toml,
// which wins over both) decides.

/** The part of vscode.WorkspaceConfiguration this needs. */
export interface ConfigurationLike {
  get<T>(section: string): T | undefined;
}

export interface ServerSettings {
  rules?: string[];
  codepage?: number;
  severity?: 'error' | 'warning' | 'information' | 'hint';
}

const severities = new Set(['error', 'warning', 'information', 'hint']);

/**
 * `quornel.*` as the server's settings. What is not of the type the server
 * takes is left out here (and said in `problems`) rather than sent, so that
 * one slip in settings.json costs that setting only.
 */
export function serverSettings(config: ConfigurationLike, problems: string[] = []): ServerSettings {
  const settings: ServerSettings = {};
  const rules = config.get<unknown>('rules');
  if (Array.isArray(rules) && rules.every((r) => typeof r === 'string')) {
    settings.rules = rules.map((r) => r.trim()).filter((r) => r !== '');
  } else if (rules !== undefined && rules !== null) {
    problems.push('"quornel.rules" must be a list of rule names');
  }
  const codepage = config.get<unknown>('codepage');
  if (typeof codepage === 'number' && Number.isInteger(codepage) && codepage >= 1 && codepage <= 65535) {
    settings.codepage = codepage;
  } else if (codepage !== undefined && codepage !== null) {
    problems.push('"quornel.codepage" must be a code page number such as 932');
  }
  const severity = config.get<unknown>('severity');
  if (typeof severity === 'string' && severities.has(severity)) {
    settings.severity = severity as ServerSettings['severity'];
  } else if (severity !== undefined && severity !== null && severity !== '') {
    problems.push('"quornel.severity" must be one of error, warning, information, hint');
  }
  return settings;
}
