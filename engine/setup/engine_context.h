#pragma once
// Everything the engine keeps for one run: its named areas, its record
// files and the host it reports to. The host creates one on the work thread
// and hands it to the engine; nothing of the engine lives outside it, so
// every test starts from a fresh state.

#include <memory>

#include "engine/setup/areas.h"
#include "engine/setup/charge_areas.h"
#include "engine/setup/cutoff_areas.h"
#include "engine/setup/dynamics_areas.h"
#include "engine/setup/energy_areas.h"
#include "engine/setup/forcefield_tables.h"
#include "engine/setup/pair_search_area.h"
#include "engine/setup/host_callbacks.h"
#include "engine/setup/periodic_areas.h"
#include "engine/setup/record_files.h"
#include "engine/setup/selection_areas.h"
#include "engine/setup/solvation_areas.h"
#include "engine/setup/term_areas.h"
#include "engine/setup/valence_areas.h"
#include "engine/setup/valence_blocks_area.h"

namespace vlt::engine {

struct Engine {
  explicit Engine(HostCallbacks& host_callbacks) : host(&host_callbacks) {}

  HostCallbacks* host;
  RecordFiles files;

  IoUnits io_units;
  ResidueCodes residue_codes;
  MachinePrecision machine_precision;
  CommandArgs command_args;
  KeyLines key_lines;
  FileNames file_names;
  OutputSwitches output_switches;
  RunSwitches run_switches;
  TitleLine title_line;
  AtomCoordinates atom_coordinates;
  AtomIdentities atom_identities;
  ConnectivityLists connectivity_lists;
  FrameTexts frame_texts;
  PeriodicBox periodic_box;
  BathSettings bath_settings;
  MotionArrays motion_arrays;
  MdRunState md_run_state;
  StatisticLabels statistic_labels;
  RandomState random_state;
  CorrelationData correlation_data;
  FreeEnergyState free_energy_state;
  MoleculeLists molecule_lists;
  PartnerLists partner_lists;
  BondList bond_list;
  AngleList angle_list;
  TorsionList torsion_list;
  RingLists ring_lists;
  CutoffSettings cutoff_settings;
  HessianCutoff hessian_cutoff;
  MutationRanges mutation_ranges;
  ForcefieldTables forcefield_tables;
  PotentialSwitches potential_switches;
  TermSettings term_settings;
  VdwSettings vdw_settings;
  VdwPairTables vdw_pair_tables;
  ChargeList charge_list;
  ActiveAtoms active_atoms;
  AtomGroups atom_groups;
  RestraintLists restraint_lists;
  TaperCoefficients taper_coefficients;
  ReplicaCells replica_cells;
  MoleculeOffsets molecule_offsets;
  UreyList urey_list;
  ImproperList improper_list;
  ImptorList imptor_list;
  SolvationArrays solvation_arrays;
  EnergyComponents energy_components;
  GradientComponents gradient_components;
  VirialTensor virial_tensor;
  IntermolecularEnergy intermolecular_energy;
  ExtraTermState extra_term_state;
  NonbondedWork nonbonded_work;
  NeighbourList neighbour_list;
  IntegratorSettings integrator_settings;
  RattleConstraints rattle_constraints;
  FrictionSettings friction_settings;
  McanonSettings mcanon_settings;
  RandomStream random_stream;
  StatisticsWork statistics_work;
  IntegratorWork integrator_work;
  StochasticWork stochastic_work;
  PairSearchArea pair_search;
  ValenceBlocksArea valence_blocks;
};

// The areas are large (several megabytes): always on the heap.
inline std::unique_ptr<Engine> makeEngine(HostCallbacks& host) { return std::make_unique<Engine>(host); }

}  // namespace vlt::engine
