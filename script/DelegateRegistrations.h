#pragma once
class ScriptDomain;

// The delegate adapters and converters of the entrance's registration, in their fixed order (48
// rows, plus the parameterless-action converter right after row 8). The converter functions are
// made once per process and shared by every domain.
void RegisterDelegates(ScriptDomain& domain);
