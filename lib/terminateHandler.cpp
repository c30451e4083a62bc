// The terminate handler that the C++ runtime installs by default, in place of the runtime's
// own. That one prints the name of the uncaught exception and so brings the whole symbol
// demangler and printf into the DLL (about 60 KB); with a definition here the linker never
// takes it from the runtime. No exception leaves the library's exports, and a terminate
// inside a host program ends the program with abort() either way.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
