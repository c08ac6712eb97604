/*
 * Describes the configuration asset to the type registry, pairing each field with the text name it
 * is registered under.
 */
#include "flow/CClientInfo.h"

#include "platform/core/TypeRegistry.h"

const TypeInfo& CClientInfo::StaticType() {
  // The static local makes registration run once, on the first call; later calls return the same
  // reference.
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<CClientInfo, Object>("CClientInfo")
                                    .Field("ConfigList", &CClientInfo::ConfigList)
                                    .Field("CenterServerURL", &CClientInfo::CenterServerURL)
                                    .Field("ServerList", &CClientInfo::ServerList)
                                    .Field("Platform", &CClientInfo::Platform)
                                    .Field("Channel", &CClientInfo::Channel)
                                    .Field("AppVersion", &CClientInfo::AppVersion)
                                    .Done();
  return type;
}
