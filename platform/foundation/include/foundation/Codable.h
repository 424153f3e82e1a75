#pragma once
// The base of the program's own objects that live inside a Value and go into keyed archives
// (the save record, a tile). An object names its class and its class chain the way the archive
// records them; KeyedArchiver calls encodeWithCoder, and a factory registered in ClassRegistry
// (foundation/KeyedArchive.h) builds it back.

#include <string>
#include <vector>

#include "foundation/Ref.h"

namespace fnd {

class KeyedArchiver;

class Codable : public Ref {
 public:
  // The class name written to the archive ("UserData", "TileData").
  virtual std::string className() const = 0;
  // The class and its ancestors, most derived first; by default {className(), "NSObject"}.
  virtual std::vector<std::string> classChain() const { return {className(), "NSObject"}; }
  virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
  // Two Values holding objects are equal when this says so; by default only the same object.
  virtual bool isEqual(const Codable& other) const { return this == &other; }
};

}  // namespace fnd
