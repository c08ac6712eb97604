#pragma once

class Object;

// Shared between an object and every handle on it. The object clears `object` when it is freed;
// `destroyed` turns true as soon as destruction is requested, so handles answer "missing" at once.
struct ObjectLife {
  Object* object = nullptr;
  bool destroyed = false;
};
