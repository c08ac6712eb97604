/*
 * Registers the static JsonMapper functions that turn JSON text into Lua values or script objects
 * and back; the two ToObject forms differ by the leading table argument.
 */
#include "platform/core/JsonValue.h"
#include "platform/script/Bind.h"
#include "platform/script/JsonMapper.h"
#include "script/bindings/Bindings.h"

void BindJsonMapper() {
  ScriptBinding<JsonValue>("JsonMapper")
      .Summary("JSON text to Lua values and script objects and back")
      .Raw("ToObject", ScriptMember::Kind::Static, &json_mapper::ToObjectText, 1, {"string"}, "any")
      .Raw("ToObject", ScriptMember::Kind::Static, &json_mapper::ToObject, 2, {"table", "string"}, "any")
      .Raw("ToJson", ScriptMember::Kind::Static, &json_mapper::ToJson, 1, {"any"}, "string");
}
