/*
 * Builds the list of Urey-Bradley terms, which act on the distance between an angle's two end
 * atoms. Records are echoed and added to the parameter table first, then the angle list is matched
 * against that table by atom classes. The angle list must therefore be complete before kurey is
 * called.
 */
#include "engine/setup/valence_parameters.h"

#include <string_view>

#include "engine/setup/class_keys.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/free_format.h"
#include "engine/setup/parameter_assignment.h"
#include "engine/setup/record_format.h"

namespace vlt::engine {
namespace {

void addUreyRecords(Engine& e) {
  Heading heading(" Additional Urey-Bradley Parameters :",
                  Record().x(5).a("Atom Classes").x(8).a("K(UB)").x(5).a("Distance").str());
  forEachRecord(e, {"UREYBRAD "}, [&](const KeywordLine& line) {
    int a = 0, b = 0, c = 0;
    UreyValues values;
    FreeFormat(line.rest).readAll(a, b, c, values.force_constant, values.ideal_distance);
    heading.writeOnce(e);
    Record record;
    record.x(4).i(a, 4).i(b, 4).i(c, 4).x(2).f(values.force_constant, 12, 3).f(values.ideal_distance, 12, 4);
    e.files.write(e.io_units.output, record.str());
    // The return leaves only the callback for this record, which has already been echoed but is
    // not stored.
    if (!acceptClasses(e, {a, b, c}, " KUREY  --  Too many Atom Classes; Increase MAXCLASS")) return;
    storeParameter(e, e.forcefield_tables.ureybrad, angleKey(a, b, c), values,
                   " KUREY  --  Too many Urey-Bradley Interaction Parameters");
  });
}

// One term between the end atoms of every angle whose classes have an
// entry; the others have none and are not reported.
void makeTerms(Engine& e, int length) {
  const AngleList& angles = e.angle_list;
  const auto& classes = e.atom_identities.atom_class;
  UreyList& list = e.urey_list;
  for (int i = 1; i <= angles.count; ++i) {
    const auto& atoms = angles.atoms[static_cast<std::size_t>(i)];
    const auto key = angleKey(classes[static_cast<std::size_t>(atoms[0])], classes[static_cast<std::size_t>(atoms[1])],
                              classes[static_cast<std::size_t>(atoms[2])]);
    const UreyValues* found = findParameter(e.forcefield_tables.ureybrad, length, key);
    if (found == nullptr) continue;
    // Terms are numbered from 1 without gaps, apart from the angle numbers: if only angles 1 and 3
    // match, they become terms 1 and 2.
    const auto term = static_cast<std::size_t>(++list.count);
    list.atoms[term] = {atoms[0], atoms[2]};
    list.force_constant[term] = found->force_constant;
    list.ideal_distance[term] = found->ideal_distance;
  }
}

}  // namespace

void kurey(Engine& e) {
  addUreyRecords(e);
  // Read after the records are added, so that it covers them.
  const int length = e.forcefield_tables.ureybrad.length();
  // makeTerms appends to the list, so the count has to restart at 0 or a second call would pile up
  // terms.
  e.urey_list.count = 0;
  if (length > 0) makeTerms(e, length);
  if (e.urey_list.count == 0) e.potential_switches.urey = 0;
}

}  // namespace vlt::engine
