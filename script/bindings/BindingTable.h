#pragma once
class ScriptDomain;

// The binding table: every host class script code sees, declared once per class in
// script/bindings/Bind<Class>.cpp and listed in BindingTable.cpp. Filling the type registry happens
// once per process; installing it makes the class tables of one domain.
void RegisterBindingTable();
void InstallBindingTable(ScriptDomain& domain);
