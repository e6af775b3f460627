/*
 * Opens a link by asking the running desktop shell to do it, so the browser does not inherit this
 * process's rights. open_link_unelevated checks the link, enters COM, finds the shell windows
 * object and lets desktop_shell walk from the desktop window to its dispatch object, on which
 * ShellExecute is called. A failing step ends the attempt with a text naming it. COM must be
 * entered before the first pointer is obtained and left after the last is released, which the
 * order of the local variables ensures.
 */
#include "ui/win/open_link.hpp"

#include <windows.h>
#include <exdisp.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include <fmt/format.h>

#include "util/text.hpp"

namespace vorflux {
namespace {

// Releases a COM pointer at the end of its scope.
template <class T>
class Com {
 public:
  Com() = default;
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() {
    if (p_) p_->Release();
  }
  // Gives out the address for an out parameter without releasing a pointer already held, so it is
  // meant for an empty Com.
  T** put() { return &p_; }
  void** put_void() { return reinterpret_cast<void**>(&p_); }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

class ComApartment {
 public:
  ComApartment() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComApartment() {
    // S_FALSE, meaning COM was already initialised on this thread, is a success too and needs its
    // own CoUninitialize. RPC_E_CHANGED_MODE is a failure and must not be balanced.
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  // Already initialised differently on this thread still lets us call.
  bool usable() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }
  HRESULT code() const { return hr_; }

 private:
  HRESULT hr_;
};

std::string step_failed(const char* step, HRESULT hr) {
  // The cast to unsigned prints the usual hex form, such as 0x80004005, instead of a negative
  // number.
  return fmt::format("{} failed (0x{:08X})", step, static_cast<unsigned>(hr));
}

// The desktop's shell dispatch object: its window, its browser, its view.
Result<IShellDispatch2*> desktop_shell(IShellWindows* windows) {
  VARIANT empty;
  VariantInit(&empty);
  long hwnd = 0;
  Com<IDispatch> desktop;
  HRESULT hr = windows->FindWindowSW(&empty, &empty, SWC_DESKTOP, &hwnd, SWFO_NEEDDISPATCH, desktop.put());
  // FindWindowSW answers S_FALSE when it finds no window, which FAILED would let through, hence
  // the comparison with S_OK.
  if (hr != S_OK || !desktop.get()) return fail("the desktop shell is not running");
  Com<IServiceProvider> services;
  if (FAILED(hr = desktop->QueryInterface(IID_IServiceProvider, services.put_void())))
    return fail(step_failed("find the desktop's services", hr));
  Com<IShellBrowser> browser;
  if (FAILED(hr = services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.put_void())))
    return fail(step_failed("find the desktop browser", hr));
  Com<IShellView> view;
  if (FAILED(hr = browser->QueryActiveShellView(view.put())) || !view.get())
    return fail(step_failed("find the desktop view", hr));
  Com<IDispatch> background;
  if (FAILED(hr = view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.put_void())))
    return fail(step_failed("reach the desktop view", hr));
  Com<IShellFolderViewDual> folder_view;
  if (FAILED(hr = background->QueryInterface(IID_IShellFolderViewDual, folder_view.put_void())))
    return fail(step_failed("reach the desktop folder", hr));
  Com<IDispatch> application;
  if (FAILED(hr = folder_view->get_Application(application.put())))
    return fail(step_failed("reach the desktop shell", hr));
  // A raw pointer, because its reference passes to the caller, who must release it.
  IShellDispatch2* shell = nullptr;
  if (FAILED(hr = application->QueryInterface(IID_IShellDispatch2, reinterpret_cast<void**>(&shell))))
    return fail(step_failed("reach the desktop shell", hr));
  return shell;
}

class Bstr {
 public:
  // The cast relies on wchar_t being 16 bits wide, as it is on Windows.
  explicit Bstr(const std::u16string& s) : b_(SysAllocString(reinterpret_cast<const wchar_t*>(s.c_str()))) {}
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { SysFreeString(b_); }
  BSTR get() const { return b_; }

 private:
  BSTR b_;
};

// The variant borrows the string; Bstr stays the owner. It must not be cleared with VariantClear,
// which would free the string a second time.
VARIANT text_variant(BSTR b) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = b;
  return v;
}

}  // namespace

Status open_link_unelevated(std::string_view url) {
  if (!url.starts_with("https://")) return fail("not an https link");
  // Declared before the COM pointers so that it is destroyed after them: releasing a pointer after
  // CoUninitialize would be invalid.
  ComApartment com;
  if (!com.usable()) return fail(step_failed("start COM", com.code()));
  Com<IShellWindows> windows;
  HRESULT hr = CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows, windows.put_void());
  if (FAILED(hr)) return fail("the desktop shell is not running");
  Result<IShellDispatch2*> shell = desktop_shell(windows.get());
  if (!shell) return fail(shell.error());
  // Takes over the reference returned by desktop_shell without adding another.
  Com<IShellDispatch2> owner;
  *owner.put() = *shell;

  const Bstr file(utf8_to_utf16(url));
  const Bstr empty(u"");
  const Bstr verb(u"open");
  VARIANT args = text_variant(empty.get());
  VARIANT dir = text_variant(empty.get());
  VARIANT operation = text_variant(verb.get());
  VARIANT show;
  VariantInit(&show);
  show.vt = VT_I4;
  show.lVal = SW_SHOWNORMAL;
  if (FAILED(hr = owner->ShellExecute(file.get(), args, dir, operation, show)))
    return fail(step_failed("open the link", hr));
  return {};
}

}  // namespace vorflux
