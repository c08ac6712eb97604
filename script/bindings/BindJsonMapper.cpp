#include "platform/core/JsonValue.h"
#include "platform/script/Bind.h"
#include "platform/script/JsonMapper.h"
#include "script/bindings/Bindings.h"

void BindJsonMapper() {
  ScriptBinding<JsonValue>("JsonMapper")
      .Summary("JSON text to Lua values and script objects and back")
      .Raw("ToObject", ScriptMember::Kind::Static, &json_mapper::ToObjectText, 1, {"string"}, "any")
      .Doc("parses JSON `text` into Lua tables, sequences, strings, numbers and booleans (null: nil)", {"text"})
      .Raw("ToObject", ScriptMember::Kind::Static, &json_mapper::ToObject, 2, {"table", "string"}, "any")
      .Doc("parses JSON `text` into a new instance of the script class `type` (no constructor run)", {"type", "text"})
      .Raw("ToJson", ScriptMember::Kind::Static, &json_mapper::ToJson, 1, {"any"}, "string")
      .Doc("the JSON text of tables, script instances and host value types", {"value"});
}
