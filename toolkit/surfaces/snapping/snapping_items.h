#pragma once
// The moving items and the targets of the snapping routines, seen as
// positions whatever their record: mesh vertices or x, y, z points move;
// atoms with a radii array, x, y, z, r spheres or x, y, z points are targets.

#include <array>
#include <cmath>
#include <cstdint>

#include "toolkit/molecules/atoms/pdb_atom_record.h"
#include "toolkit/surfaces/mesher/mesh_records.h"

namespace vlt::toolkit {

using Point3 = std::array<float, 3>;

// The vertices when there are any, else the points.
class MovingItems {
 public:
  MovingItems(mesh_vertex* vertices, int vertex_count, float* points, int point_count)
      : vertices_(vertex_count != 0 ? vertices : nullptr),
        points_(vertex_count != 0 ? nullptr : points),
        count_(vertex_count != 0 ? vertex_count : point_count) {
    if ((vertices_ == nullptr && points_ == nullptr) || count_ < 0) count_ = 0;
  }
  bool are_vertices() const { return vertices_ != nullptr; }
  int count() const { return count_; }
  Point3 at(int i) const {
    if (vertices_ != nullptr) return {vertices_[i].x, vertices_[i].y, vertices_[i].z};
    return {points_[3 * i], points_[3 * i + 1], points_[3 * i + 2]};
  }
  void set(int i, const Point3& p) {
    if (vertices_ != nullptr) {
      vertices_[i].x = p[0];
      vertices_[i].y = p[1];
      vertices_[i].z = p[2];
    } else {
      points_[3 * i] = p[0];
      points_[3 * i + 1] = p[1];
      points_[3 * i + 2] = p[2];
    }
  }

 private:
  mesh_vertex* vertices_;
  float* points_;
  int count_;
};

struct TargetSphere {
  Point3 centre;
  float radius;  // probe included
};

// The atoms (or spheres) when there are any, else the sphere points; a
// missing radii array counts as radius 0.
class SnapTargets {
 public:
  static SnapTargets atoms(const pdb_atom_record* atoms, const float* radii, int atom_count, const float* points,
                           int point_count, float probe) {
    SnapTargets t(points, point_count, probe);
    if (atom_count != 0 && atoms != nullptr) {
      t.atoms_ = atoms;
      t.radii_ = radii;
      t.count_ = atom_count;
    }
    t.settle();
    return t;
  }
  static SnapTargets spheres(const float* spheres, int sphere_count, const float* points, int point_count,
                             float probe) {
    SnapTargets t(points, point_count, probe);
    if (sphere_count != 0 && spheres != nullptr) {
      t.spheres_ = spheres;
      t.count_ = sphere_count;
    }
    t.settle();
    return t;
  }
  // Atoms or spheres rather than the probe spheres about points.
  bool are_spheres() const { return atoms_ != nullptr || spheres_ != nullptr; }
  int count() const { return count_; }
  // label: 1-based, checked by the caller against count().
  TargetSphere sphere(std::int32_t label) const {
    const int i = label - 1;
    if (atoms_ != nullptr)
      return {{atoms_[i].x, atoms_[i].y, atoms_[i].z}, probe_ + (radii_ != nullptr ? radii_[i] : 0.0F)};
    if (spheres_ != nullptr)
      return {{spheres_[4 * i], spheres_[4 * i + 1], spheres_[4 * i + 2]}, probe_ + spheres_[4 * i + 3]};
    return {{points_[3 * i], points_[3 * i + 1], points_[3 * i + 2]}, probe_};
  }

 private:
  SnapTargets(const float* points, int point_count, float probe)
      : points_(points), count_(point_count), probe_(probe) {}
  void settle() {
    if (!are_spheres() && points_ == nullptr) count_ = 0;
    if (count_ < 0) count_ = 0;
  }
  const pdb_atom_record* atoms_ = nullptr;
  const float* radii_ = nullptr;
  const float* spheres_ = nullptr;
  const float* points_;
  int count_;
  float probe_;
};

inline float squared_distance(const Point3& a, const Point3& b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

// centre + (item - centre) * radius / distance: the item on the sphere,
// along the line from the centre through it.
inline Point3 onto_sphere(const Point3& centre, const Point3& item, float radius, float distance) {
  const float scale = radius / distance;
  return {centre[0] + (item[0] - centre[0]) * scale, centre[1] + (item[1] - centre[1]) * scale,
          centre[2] + (item[2] - centre[2]) * scale};
}

// "repositioning %d vertices being scaled to %d atoms\n" and its kin: the
// item word from the items, the target word sphere_word ("atoms",
// "spheres") or "points" for sphere points.
void print_repositioning(int handle, const MovingItems& items, const SnapTargets& targets, const char* sphere_word);

}  // namespace vlt::toolkit
