#pragma once
// The Lua side of `class(fullName [, base [, interface...]])`. Run once per domain with the
// domain's private type table as its argument; script code never sees that table.
inline constexpr const char* kClassPrelude = R"lua(
local types, createHostCompanion, classChanged, isHostClass = ...
local rawget, rawset, setmetatable, getmetatable, type, error, select =
  rawget, rawset, setmetatable, getmetatable, type, error, select

local function setDotted(fullName, value)
  local scope = _G
  local start = 1
  while true do
    local dot = string.find(fullName, ".", start, true)
    if not dot then break end
    local part = string.sub(fullName, start, dot - 1)
    local next = rawget(scope, part)
    if next == nil then
      next = {}
      rawset(scope, part, next)
    elseif type(next) ~= "table" then
      error("class: namespace '" .. string.sub(fullName, 1, dot - 1) .. "' is taken by a " .. type(next), 3)
    end
    scope = next
    start = dot + 1
  end
  rawset(scope, string.sub(fullName, start), value)
end

function class(fullName, base, ...)
  if type(fullName) ~= "string" or fullName == "" or string.find(fullName, "..", 1, true)
      or string.sub(fullName, 1, 1) == "." or string.sub(fullName, -1) == "." then
    error("class: the full name must be a non-empty dotted name", 2)
  end
  if types[fullName] ~= nil then error("class: '" .. fullName .. "' is already defined", 2) end
  local cls = {}
  cls.__index = cls
  cls.__name = fullName
  -- Members defined after the class is made live in a table of their own, so that every
  -- assignment, a redefinition too, passes __newindex and bumps the class version.
  local members = {}
  cls.__members = members
  local interfaces = {}
  for i = 1, select("#", ...) do
    local iface = select(i, ...)
    if type(iface) ~= "table" or not isHostClass(iface) then
      error("class: interface #" .. i .. " of '" .. fullName .. "' is not a bound host interface", 2)
    end
    interfaces[i] = iface
  end
  cls.__interfaces = interfaces
  if base ~= nil then
    if type(base) ~= "table" then error("class: the base of '" .. fullName .. "' is not a class", 2) end
    if isHostClass(base) then
      cls.__hostBase = base
      -- Host members reached on a script instance act on its host companion.
      local methods = rawget(base, "__methods")
      if methods ~= nil then setmetatable(members, { __index = methods }) end
    elseif rawget(base, "__name") ~= nil and types[rawget(base, "__name")] == base then
      cls.__base = base
      cls.__hostBase = rawget(base, "__hostBase")
      -- A script base that implements a host interface makes this class implement it too.
      cls.__inheritsInterface = #rawget(base, "__interfaces") > 0 or rawget(base, "__inheritsInterface") == true
      setmetatable(members, { __index = base })
    else
      error("class: the base of '" .. fullName .. "' is neither a script class nor a bound host class", 2)
    end
  end
  cls.__tostring = function(self)
    local own = cls.ToString
    if own ~= nil then return own(self) end
    return fullName
  end
  function cls.new(...)
    local obj = setmetatable({}, cls)
    if cls.__hostBase ~= nil or #interfaces > 0 or rawget(cls, "__inheritsInterface") then
      createHostCompanion(obj, cls)
    end
    local ctor = cls.ctor
    if ctor ~= nil then ctor(obj, ...) end
    return obj
  end
  -- Members added later (function Cls:m() end) bump the domain's class version, so adapters that
  -- cache override lookups see them.
  setmetatable(cls, {
    __index = members,
    __newindex = function(t, k, v)
      classChanged()
      -- Metamethods are looked up raw on the class (the instances' metatable).
      if type(k) == "string" and string.sub(k, 1, 2) == "__" then rawset(t, k, v) else rawset(members, k, v) end
    end,
  })
  -- A new class may take the address of one that was collected: cached lookups must not match it.
  classChanged()
  types[fullName] = cls
  setDotted(fullName, cls)
  return cls
end
)lua";
