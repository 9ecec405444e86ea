#include "platform/content/assets.h"

namespace engine {

Color Material::GetColor(const std::string& property) const {
  auto it = colors_.find(property);
  return it == colors_.end() ? Color::black() : it->second;
}

}  // namespace engine
