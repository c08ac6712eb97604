/*
 * Makes the members of a host exception run script overrides. A call on an unlinked object, or one
 * for which ShouldRunBase answers yes, goes to the host class E; other calls go to the script
 * through records kept per E, so the Exception and IOException adapters do not share them.
 * ToString differs: it has no record here and chooses by the link alone.
 */
#include "script/adapters/ExceptionAdapter.h"

namespace {
struct Records {
  OverrideRecord message{"Message"}, data{"Data"}, baseException{"GetBaseException"}, stackTrace{"StackTrace"},
      helpLink{"HelpLink"}, setHelpLink{"SetHelpLink"}, source{"Source"}, setSource{"SetSource"};
};
template <class E>
Records& R() {
  static Records records;
  return records;
}
}  // namespace

// A member runs the host base when the script class does not override it (or while its override
// runs and calls the base), else the override.
#define SHELL_FORWARD_CONST(Result, Method, record)                                       \
  template <class E>                                                                      \
  Result ExceptionAdapterObject<E>::Method() const {                                      \
    if (!Linked() || R<E>().record.ShouldRunBase(Domain(), *this)) return E::Method();    \
    return R<E>().record.template Call<Result>(Domain(), *this);                          \
  }
SHELL_FORWARD_CONST(std::string, Message, message)
SHELL_FORWARD_CONST(std::string, StackTrace, stackTrace)
SHELL_FORWARD_CONST(std::string, HelpLink, helpLink)
SHELL_FORWARD_CONST(std::string, Source, source)
using StringMap = std::map<std::string, std::string>;
// The alias is needed because the comma inside std::map<std::string, std::string> would split the
// type into two macro arguments.
SHELL_FORWARD_CONST(StringMap, Data, data)
#undef SHELL_FORWARD_CONST

template <class E>
std::shared_ptr<Exception> ExceptionAdapterObject<E>::GetBaseException() {
  if (!Linked() || R<E>().baseException.ShouldRunBase(Domain(), *this)) return E::GetBaseException();
  return R<E>().baseException.template Call<std::shared_ptr<Exception>>(Domain(), *this);
}

template <class E>
void ExceptionAdapterObject<E>::SetHelpLink(std::string value) {
  // value is moved only on the path that returns, so the script call below still receives it
  // whole.
  if (!Linked() || R<E>().setHelpLink.ShouldRunBase(Domain(), *this)) return E::SetHelpLink(std::move(value));
  R<E>().setHelpLink.template Call<void>(Domain(), *this, value);
}

template <class E>
void ExceptionAdapterObject<E>::SetSource(std::string value) {
  if (!Linked() || R<E>().setSource.ShouldRunBase(Domain(), *this)) return E::SetSource(std::move(value));
  R<E>().setSource.template Call<void>(Domain(), *this, value);
}

template <class E>
std::string ExceptionAdapterObject<E>::ToString() const {
  // AdapterText is used only with a linked instance; otherwise the host class supplies the text.
  if (!Linked()) return E::ToString();
  return script_host::AdapterText(*this);
}

// The template bodies live in this file, so each host exception class to be adapted needs its
// instantiation here.
template class ExceptionAdapterObject<Exception>;
template class ExceptionAdapterObject<IOException>;
