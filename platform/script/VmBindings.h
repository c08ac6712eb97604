#pragma once
// The bindings that come with the script VM itself: the value-type binders, Wait and the script
// component adapter. Idempotent.
void RegisterVmBindings();
