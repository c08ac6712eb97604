#pragma once
// The JSON mapper of script code:
//   JsonMapper.ToObject(text)      -> Lua tables, sequences, strings, numbers, booleans (null: nil)
//   JsonMapper.ToObject(T, text)   -> a new instance of the script class T (no constructor run) or
//                                     of the host value type T, its fields set by name
//   JsonMapper.ToJson(value)       -> JSON text of tables, script instances and host value types
// A malformed document is a script error with the parser's position.
struct lua_State;

namespace json_mapper {
int ToObject(lua_State* L);        // both forms; the entrance's redirection
int ToObjectText(lua_State* L);    // the text form only, as bound
int ToJson(lua_State* L);
}  // namespace json_mapper
