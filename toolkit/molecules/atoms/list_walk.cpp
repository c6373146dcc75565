/*
 * Collects a list's items by moving the list's own cursor, so a walk already under way on that
 * list loses its place.
 */
#include "toolkit/molecules/atoms/list_walk.h"

#include "toolkit/foundation/lists/list_object.h"

namespace vlt::toolkit {

std::vector<int> walk_list_items(int list) {
  std::vector<int> items;
  if (vq_list_rewind(list) != 1) return items;
  do {
    int item = 0;
    if (vq_get_list_current(&item, list) == 1) items.push_back(item);
  } while (vq_list_next(list) == 1);
  return items;
}

}  // namespace vlt::toolkit
