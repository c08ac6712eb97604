/*
 * Calls the four value-type binders, then the routine bindings; each guards itself against
 * repeated calls.
 */
#include "platform/script/VmBindings.h"

#include "platform/script/ScriptRoutine.h"
#include "platform/script/ValueTypes.h"

void RegisterVmBindings() {
  RegisterQuaternionBinder();
  RegisterVector2Binder();
  RegisterVector3Binder();
  RegisterColorBinder();
  RegisterRoutineBindings();
}
