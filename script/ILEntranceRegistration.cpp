// The registration the entrance runs against a freshly loaded domain, before the binding table.
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/script/JsonMapper.h"
#include "platform/script/ScriptDomain.h"
#include "platform/script/VmBindings.h"
#include "script/ComponentRedirections.h"
#include "script/DelegateRegistrations.h"
#include "script/adapters/InheritanceAdapters.h"
#include "script/ILEntrance.h"
#include "script/bindings/BindingTable.h"

void ILEntrance::SetupRedirections(ScriptDomain& domain) {
  // The scene object's script-facing methods in declaration order; the first rule that matches a
  // method names its handler.
  struct Rule {
    const char* method;
    ScriptDomain::Redirection handler;
  };
  static const Rule rules[] = {
      {"AddComponent", &component_redirections::AddComponent},
      {"GetComponent", &component_redirections::GetComponent},
      {"GetComponentInTree", &component_redirections::GetComponentInTree},
      {"GetComponentsInTree", &component_redirections::GetComponentsInTree},
  };
  // The JSON mapper's own redirection first: script classes as mapping targets.
  (void)domain.RegisterRedirection("JsonMapper.ToObject", &json_mapper::ToObject);
  RegisterBindingTable();  // the rules read the scene object's declared members
  const TypeInfo& type = SceneObject::StaticType();
  for (const ScriptMember& member : type.Script().members) {
    if (member.kind != ScriptMember::Kind::Method) continue;
    for (const Rule& rule : rules) {
      if (member.name == rule.method) {
        (void)domain.RegisterRedirection(type.Name() + "." + member.name, rule.handler);
        break;
      }
    }
  }
}

void ILEntrance::RegisterHostApi(ScriptDomain& domain) {
  SetupRedirections(domain);
  RegisterScriptBindings(domain);
  InstallBindingTable(domain);
}

void ILEntrance::RegisterScriptBindings(ScriptDomain& domain) {
  RegisterInheritanceAdapters(domain);
  // The value-type binders: rotation quaternion, two- and three-component vectors (and colours).
  RegisterVmBindings();
  RegisterDelegates(domain);
}
