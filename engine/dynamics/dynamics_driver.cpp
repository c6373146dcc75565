#include "engine/dynamics/dynamic.h"

#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/dynamics/bond_constraints.h"
#include "engine/dynamics/dynamics_init.h"
#include "engine/dynamics/free_energy_keywords.h"
#include "engine/dynamics/frame_output.h"
#include "engine/dynamics/multicanonical.h"
#include "engine/dynamics/set_up_driver.h"
#include "engine/dynamics/stochastic_dynamics.h"
#include "engine/dynamics/verlet_integrators.h"
#include "engine/setup/coordinate_file.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/frame_cadence.h"
#include "engine/setup/text_scanners.h"

namespace vlt {
namespace {

using engine::Engine;

// The piston starts from the cell's own volume: the replica lengths would
// scale the cell at the first piston step whenever replicas are in use.
double cellVolume(const engine::PeriodicBox& box) {
  double volume = box.length[0] * box.length[1] * box.length[2];
  if (box.octahedron != 0) volume *= 0.5;
  return volume;
}

void setUp(Engine& e, std::string_view base, const char* frame_header) {
  engine::initial(e, std::string(base) + ".log");
  engine::getxyz(e, std::string(base) + ".xyz");
  e.frame_texts.header.assign(std::string_view(frame_header, kFrameHeaderLength));
  engine::kdeltag(e);
  engine::kmcanon(e);
  engine::mechanic(e);
}

void setRunParameters(Engine& e, double& time_step, double& frame_interval, double temperature) {
  engine::BathSettings& bath = e.bath_settings;
  bath.target_temperature = temperature;
  bath.volume = cellVolume(e.periodic_box);
  bath.volume_velocity = 0.0;
  time_step = TimeStepInPicoseconds(time_step);
  frame_interval = FrameIntervalOrDefault(frame_interval);
  if (e.periodic_box.use_box == 0) bath.isothermal = 1;
}

// Steps per frame by the rule the host counts its frames with; a frame
// interval below half a step would write no frame and divide by zero in the
// frame cadence.
void setSaveInterval(Engine& e, double time_step, double frame_interval) {
  const int steps = SaveInterval(time_step, frame_interval);
  if (steps == 0) engine::fatalWith(e, " DYNAMIC  --  The Frame Interval must be at least Half a Time Step");
  e.md_run_state.save_interval = steps;
}

void writeBanner(Engine& e) {
  const std::string_view integrator = e.integrator_settings.integrator.view();
  if (integrator == "VERLET    ") {
    e.files.write(e.io_units.output, "");
    e.files.write(e.io_units.output, " Molecular Dynamics Trajectory via Velocity Verlet Algorithm");
  } else if (integrator == "STOCHASTIC") {
    e.files.write(e.io_units.output, "");
    e.files.write(e.io_units.output, " Stochastic Dynamics Trajectory via Velocity Verlet Algorithm");
  }
}

std::string_view columnHeader(const Engine& e) {
  if (e.integrator_settings.integrator.view() == "STOCHASTIC") {
    return "    SD Step      E Total   E Potential   E Kinetic       Temp";
  }
  if (e.bath_settings.isobaric == 0) return "    MD Step      E Total   E Potential   E Kinetic       Temp";
  if (e.bath_settings.andersen == 0) return "    MD Step      E Total   E Potential   E Kinetic       Temp       Pres";
  if (e.free_energy_state.mutation == 0) {
    return "    MD Step      E Total   E Potential   E Kinetic       Temp       Pres    Vol";
  }
  return "   MD Step      E Conser       E Total   E Potential     E Kinetic       Temp       Pres    Length"
         "        H(L)    dH/dL(c)    dH/dL(v)       Exp(-dL)       Exp(+dL)";
}

void writeColumnHeader(Engine& e, int step) {
  if (e.output_switches.verbose == 0 || step % e.md_run_state.stat_period != 1) return;
  e.files.write(e.io_units.output, "");
  e.files.write(e.io_units.output, columnHeader(e));
  e.files.write(e.io_units.output, "");
}

// With the piston at constant pressure, else at constant volume.
void verletStep(Engine& e, double dt) {
  const double half_step = e.integrator_settings.half_step;
  const double half_step_squared = e.integrator_settings.half_step_squared;
  if (e.bath_settings.andersen != 0 && e.bath_settings.isobaric != 0) {
    engine::pverlet(e, dt, half_step, half_step_squared);
  } else {
    engine::verlet(e, dt, half_step, half_step_squared);
  }
}

// Any other integrator name takes no step.
void runSteps(Engine& e, int steps, double dt) {
  const std::string_view integrator = e.integrator_settings.integrator.view();
  const bool verlet = integrator == "VERLET    ";
  const bool stochastic = integrator == "STOCHASTIC";
  for (int step = 1; step <= steps; ++step) {
    e.md_run_state.current_step = step;
    writeColumnHeader(e, step);
    if (verlet) {
      verletStep(e, dt);
    } else if (stochastic) {
      engine::sdstep(e, dt);
    }
  }
}

}  // namespace

void dynamic(HostCallbacks& host, int& step_count, double& time_step, double& frame_interval,
             double& temperature, const char* frame_header, const char* project_name) {
  // Inside the core nobody answers a prompt, and the process's standard
  // input may be open and silent: a prompt finds the end of input at once
  // and the engine stops with its own message instead of waiting.
  std::istringstream no_answers;
  const std::unique_ptr<Engine> engine = engine::makeEngine(host);
  Engine& e = *engine;
  e.files.setInput(&no_answers);
  const std::string_view name(project_name, kProjectNameLength);
  const std::string_view base = name.substr(0, static_cast<std::size_t>(engine::trimtext(name)));
  setUp(e, base, frame_header);
  setRunParameters(e, time_step, frame_interval, temperature);
  engine::mdinit(e);
  engine::shakeup(e);
  e.integrator_settings.half_step = 0.5 * time_step;
  e.integrator_settings.half_step_squared = 0.5 * time_step * time_step;
  setSaveInterval(e, time_step, frame_interval);
  e.md_run_state.run_steps = step_count;
  engine::checkFrameNumbers(e);
  writeBanner(e);
  runSteps(e, step_count, time_step);
  engine::final(e);
}

}  // namespace vlt
