#pragma once
class ScriptDomain;

// The inheritance adapters the entrance registers, each made with its default constructor.
void RegisterInheritanceAdapters(ScriptDomain& domain);
