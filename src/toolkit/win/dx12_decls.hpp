#pragma once
// The one declaration Dear ImGui's Direct3D 12 backend needs that the
// mingw-w64 headers lack (documented in d3d12.h of the Windows SDK).
#include <d3d12.h>

typedef HRESULT(WINAPI* PFN_D3D12_SERIALIZE_ROOT_SIGNATURE)(const D3D12_ROOT_SIGNATURE_DESC* pRootSignature,
                                                             D3D_ROOT_SIGNATURE_VERSION Version, ID3DBlob** ppBlob,
                                                             ID3DBlob** ppErrorBlob);
