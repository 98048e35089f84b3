# The version blocks of the two programs. The build compiles them into
# platform_core and writes each program's block beside its executable as
# "<program>.version" (an INI file, section [Version]), so that one program
# reads the other's without running it.
#
# DatabaseVersion is the database structure version a program works with:
# the update scripts' last section of the main program, the version the
# rebuild program stamps into the databases it converts.

set(QUELMIRA_VERSION_FIELDS
  FileVersion ProductVersion ProductName FileDescription ShortName DatabaseVersion CompanyName LegalCopyright)

set(QUELMIRA_VERSION_quelmira_FileVersion     "6.40.0.0")
set(QUELMIRA_VERSION_quelmira_ProductVersion  "6.40")
set(QUELMIRA_VERSION_quelmira_ProductName     "Quelmira")
set(QUELMIRA_VERSION_quelmira_FileDescription "Quelmira")
set(QUELMIRA_VERSION_quelmira_ShortName       "QN")
set(QUELMIRA_VERSION_quelmira_DatabaseVersion "6.40")
set(QUELMIRA_VERSION_quelmira_CompanyName     "Brunvall")
set(QUELMIRA_VERSION_quelmira_LegalCopyright  "Copyright (C) Brunvall")

set(QUELMIRA_VERSION_velkatun_FileVersion     "6.40.0.0")
set(QUELMIRA_VERSION_velkatun_ProductVersion  "6.40")
set(QUELMIRA_VERSION_velkatun_ProductName     "Quelmira")
set(QUELMIRA_VERSION_velkatun_FileDescription "Rekonstruera databas")
set(QUELMIRA_VERSION_velkatun_ShortName       "QN")
set(QUELMIRA_VERSION_velkatun_DatabaseVersion "6.00")
set(QUELMIRA_VERSION_velkatun_CompanyName     "Brunvall")
set(QUELMIRA_VERSION_velkatun_LegalCopyright  "Copyright (C) Brunvall")

# quelmira_version_text(<program> <out-var>): the INI text of a program's block.
function(quelmira_version_text program out)
  set(text "[Version]\n")
  foreach(field IN LISTS QUELMIRA_VERSION_FIELDS)
    string(APPEND text "${field}=${QUELMIRA_VERSION_${program}_${field}}\n")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# quelmira_version_cxx(<program> <out-var>): the block as a C++ initialiser list.
function(quelmira_version_cxx program out)
  set(items)
  foreach(field IN LISTS QUELMIRA_VERSION_FIELDS)
    list(APPEND items "{u\"${field}\", u\"${QUELMIRA_VERSION_${program}_${field}}\"}")
  endforeach()
  list(JOIN items ", " text)
  set(${out} "{${text}}" PARENT_SCOPE)
endfunction()
