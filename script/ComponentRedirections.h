#pragma once
// The four component redirection handlers: the scene object's component operations for type
// arguments that are host classes or script classes. A script component class lives on a scene
// object inside a ScriptComponent adapter; queries for a script class match its instances whose
// class is exactly that class (a subclass does not match).
//
// Lua shapes:  obj:AddComponent(T)   obj:GetComponent(T)
//              obj:GetComponentInTree(T [, includeInactive])   obj:GetComponentsInTree(T [, includeInactive])
struct lua_State;

namespace component_redirections {
int AddComponent(lua_State* L);
int GetComponent(lua_State* L);
int GetComponentInTree(lua_State* L);
int GetComponentsInTree(lua_State* L);
}  // namespace component_redirections
