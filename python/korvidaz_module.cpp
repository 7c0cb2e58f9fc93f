// korvidaz._core: the simulator's core library as a Python extension. The
// pure-Python half of the package (python/korvidaz/) adds the recording's
// data frame and plot, the sweep's grids and executors, the lab clock and
// the historian on top. Each part of the binding is a file of its own.
#include "python/binding.h"

PYBIND11_MODULE(_core, m) {
  m.doc() = "The simulator's core library: model, logger, project files and analysis.";
  m.attr("__version__") = KORVIDAZ_VERSION;
  BindSimulation(m);
  BindRecording(m);
  BindResults(m);
  BindSweep(m);
  BindAssignment(m);
}
