#pragma once
// The value-type binders: Vector2, Vector3, Quaternion and Color as Lua values (copies) with
// fields x y z w (r g b a for colours), T.new(...) and arithmetic.
#include "platform/core/MathTypes.h"
#include "platform/script/LuaArg.h"

SHELL_SCRIPT_VALUE_TYPE(Vector2, "Vector2");
SHELL_SCRIPT_VALUE_TYPE(Vector3, "Vector3");
SHELL_SCRIPT_VALUE_TYPE(Quaternion, "Quaternion");
SHELL_SCRIPT_VALUE_TYPE(Color, "Color");

void RegisterQuaternionBinder();
void RegisterVector2Binder();
void RegisterVector3Binder();
void RegisterColorBinder();
