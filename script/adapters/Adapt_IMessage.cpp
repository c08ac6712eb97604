/*
 * Lets host code merge, write and size a message implemented in script. Each override passes
 * Invoke a row index into the table from GetAdaptMethods, an argument count and a callback that
 * pushes the arguments. Streams are lent to the script for the call, while the returned size is
 * checked before host code gets it.
 */
#include "script/adapters/Adapt_IMessage.h"

#include <cstdint>
#include <limits>

#include "platform/core/Errors.h"
#include "platform/core/TypeRegistry.h"
#include "script/adapters/AdaptedTypes.h"
#include "script/adapters/MessageStreamArgs.h"

const TypeInfo& Adapt_IMessage::AdaptedType() const { return AdaptedTypeInfo<IMessage>(); }

std::shared_ptr<IMessage> Adapt_IMessage::FromScript(lua_State* L, int index) {
  // Nil is tested separately, so it gives nullptr even if Check accepts it.
  if (!LuaArg<std::shared_ptr<IMessage>>::Check(L, index) || lua_isnoneornil(L, index)) return nullptr;
  return LuaArg<std::shared_ptr<IMessage>>::Get(L, index);
}

// Row order is a contract: the overrides call rows 0, 1 and 2 by number, so reordering would run
// the wrong script method.
std::vector<AdaptHelper::AdaptMethod> Adapt_IMessageAdaptor::GetAdaptMethods() const {
  std::vector<AdaptHelper::AdaptMethod> methods(3);
  methods[0].Name = "MergeFrom";
  methods[0].ParamCount = 1;
  methods[1].Name = "WriteTo";
  methods[1].ParamCount = 1;
  methods[2].Name = "CalculateSize";
  methods[2].ParamCount = 0;
  return methods;
}

void Adapt_IMessageAdaptor::MergeFrom(ProtoInputStream& input) {
  // Declared before Invoke so that it outlives the call and is destroyed even when the script
  // throws.
  BorrowScope lent;
  (void)Invoke(0, 1, [&input](lua_State* L) { message_streams::Lend(L, input); });
}

// The method table is the adaptor's cache, filled on first use; writing does not change the message.
void Adapt_IMessageAdaptor::WriteTo(ProtoOutputStream& output) const {
  BorrowScope lent;
  (void)const_cast<Adapt_IMessageAdaptor*>(this)->Invoke(1, 1, [&output](lua_State* L) {
    message_streams::Lend(L, output);
  });
}

int Adapt_IMessageAdaptor::CalculateSize() const {
  const Value size = const_cast<Adapt_IMessageAdaptor*>(this)->Invoke(2, 0, [](lua_State*) {});
  if (size.IsNil()) throw NullReferenceError("CalculateSize returned nil");
  // The range is tested before the narrowing cast: 2147483648 throws here, while -1 passes and is
  // refused below.
  if (size.kind() != Value::Kind::Integer || size.AsInteger() < std::numeric_limits<std::int32_t>::min() ||
      size.AsInteger() > std::numeric_limits<std::int32_t>::max()) {
    throw InvalidCastError("CalculateSize returned a value that is not a 32-bit integer");
  }
  // A negative size would be written as a length prefix that no reader can follow.
  if (size.AsInteger() < 0) throw ArgumentOutOfRangeError("CalculateSize returned a negative size");
  return static_cast<int>(size.AsInteger());
}
