#include "platform/win32/windowLayer.h"

#include <exception>

#include "platform/win32/formWindow.h"

namespace tav::win32 {

int RunModal(TCustomForm& form) {
  int result;
  std::exception_ptr error;
  {
    FormWindow window(form);
    result = window.Run();
    error = window.TakeError();
  }
  // Only now, with every window gone, may the error travel on.
  if (error) std::rethrow_exception(error);
  return result;
}

}  // namespace tav::win32
