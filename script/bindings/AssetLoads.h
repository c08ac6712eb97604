#pragma once
// Asset load operations as script values: a copy shares the operation. A routine can yield one
// (`coroutine.yield(op)`) and goes on once it is done. The loaded atlas or template lives while
// the operation does, so keep the operation value while its result is in use.
#include <memory>

#include "platform/assets/AsyncOperationHandle.h"
#include "platform/core/Texture.h"
#include "platform/script/LuaArg.h"
#include "platform/ui/SceneTemplate.h"
#include "platform/ui/SpriteAtlas.h"

using SpriteAtlasLoad = AsyncOperationHandle<std::shared_ptr<SpriteAtlas>>;
using TemplateLoad = AsyncOperationHandle<std::shared_ptr<SceneTemplate>>;
// The engine-object asset the service loads by key: a picture.
using TextureLoad = AsyncOperationHandle<std::shared_ptr<Texture>>;
SHELL_SCRIPT_VALUE_TYPE(SpriteAtlasLoad, "SpriteAtlasLoad");
SHELL_SCRIPT_VALUE_TYPE(TemplateLoad, "TemplateLoad");
SHELL_SCRIPT_VALUE_TYPE(TextureLoad, "TextureLoad");
SHELL_SCRIPT_ENUM(AsyncOperationStatus, "AsyncOperationStatus");
