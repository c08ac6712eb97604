#pragma once
// Script message classes as host messages: a script class that implements IMessage (MergeFrom,
// WriteTo, CalculateSize) gets a message adaptor, which host code writes, sizes and merges like
// its own messages (CNetwork.SendToServer, nested messages, parsing received bytes).
#include <lua.h>

#include <memory>
#include <string>

#include "platform/proto/IMessage.h"
#include "platform/script/InstanceLink.h"
#include "script/adapters/MyAdaptor.h"

class Adapt_IMessage final : public ObjectAdapterOf<class Adapt_IMessageAdaptor> {
 public:
  const char* Name() const override { return "Adapt_IMessage"; }
  const TypeInfo& AdaptedType() const override;
  std::string AdaptorTypeName() const override { return "Adapt_IMessage.Adaptor"; }

  // The message adaptor of the script instance at `index` of L, holding the instance alive while
  // host code keeps it; nullptr when the slot holds no script message.
  static std::shared_ptr<IMessage> FromScript(lua_State* L, int index);
};

class Adapt_IMessageAdaptor final : public MyAdaptor, public IMessage {
 public:
  explicit Adapt_IMessageAdaptor(ScriptDomain& domain) : MyAdaptor(domain) {}

  using IMessage::MergeFrom;
  void MergeFrom(ProtoInputStream& input) override;
  void WriteTo(ProtoOutputStream& output) const override;
  // A NullReferenceError when the script method returns nil, an InvalidCastError when it returns
  // anything but an integer that fits 32 bits, an ArgumentOutOfRangeError for a negative one.
  int CalculateSize() const override;

 protected:
  std::vector<AdaptHelper::AdaptMethod> GetAdaptMethods() const override;
};
