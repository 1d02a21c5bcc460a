# How the tree builds fast: a build type without debug information for CI, a few shared precompiled
# headers and unity builds. tolv_speed_up_targets() runs once at the end of the top-level CMakeLists and
# applies them to every target of the tree, so that a target added anywhere gets them without a line of
# its own.
#
# Unity builds compile a target's units in batches, one file per batch: names with internal linkage
# (anonymous namespaces, static functions, file constants) of two units of one target must then differ.
# A clash shows as a "redefinition" (or "ambiguous") error naming the batch file (CMakeFiles/<target>.dir/
# Unity/unity_<n>_cxx.cxx, which lists its units). Mend it by renaming one of the names, or add one of
# the two units to TOLV_UNITY_ALONE below: it then compiles on its own. A whole target stays out with
#     set_target_properties(<target> PROPERTIES TOLV_NO_UNITY ON)
# and a unit with the source property SKIP_UNITY_BUILD_INCLUSION in the CMakeLists that lists it.
# Build with -DCMAKE_BUILD_TYPE=CI (or -DTOLV_UNITY_BUILD=ON) before a merge to find clashes; with
# -DTOLV_UNITY_BATCH=1000 every unit of a target shares one batch, so every clash shows at once.

# CI: no optimisation and no debug information (the compile is most of a run on two cores, and -O1 makes
# a test unit compile about 30 % longer), and binutils' gold linker, which links a test program in a
# third of the default linker's time. The sanitizer build keeps its own Debug type. CMake makes an empty
# entry for the flags of the build type it is given before this file runs, so an empty entry is
# replaced; one a user gave is kept.
foreach(flags_and_value
        "CMAKE_CXX_FLAGS_CI|-O0"
        "CMAKE_EXE_LINKER_FLAGS_CI|-fuse-ld=gold"
        "CMAKE_SHARED_LINKER_FLAGS_CI|-fuse-ld=gold"
        "CMAKE_MODULE_LINKER_FLAGS_CI|-fuse-ld=gold")
    string(REPLACE "|" ";" pair "${flags_and_value}")
    list(GET pair 0 name)
    list(GET pair 1 value)
    if(NOT ${name})
        set(${name} "${value}" CACHE STRING "Flags of the CI build type" FORCE)
    endif()
endforeach()
set(CMAKE_STATIC_LINKER_FLAGS_CI "" CACHE STRING "Archiver flags of the CI build type")
mark_as_advanced(CMAKE_CXX_FLAGS_CI CMAKE_EXE_LINKER_FLAGS_CI CMAKE_STATIC_LINKER_FLAGS_CI
    CMAKE_SHARED_LINKER_FLAGS_CI CMAKE_MODULE_LINKER_FLAGS_CI)

option(TOLV_PCH "Precompile the Qt, gtest and standard headers nearly every unit includes" ON)
if(CMAKE_BUILD_TYPE STREQUAL "CI")
    set(tolv_unity_default ON)
else()
    # Day to day a change recompiles its unit alone.
    set(tolv_unity_default OFF)
endif()
option(TOLV_UNITY_BUILD "Compile each target's units in batches" ${tolv_unity_default})
# Eight units a batch: the large test programs still split into several batches that keep two cores
# busy, and a clash stays rare.
set(TOLV_UNITY_BATCH 8 CACHE STRING "Units per unity batch")
if(TOLV_UNITY_BUILD)
    # In a batch a unit is an included file to the compiler, which then warns of each test fixture in an
    # anonymous namespace: its tests are classes of their own.
    add_compile_options(-Wno-subobject-linkage)
endif()
# The demo programs of tools/: neither a test nor the program needs them, CI leaves them out.
option(TOLV_BUILD_DEMOS "Build the demo programs of tools/" ON)

# A precompiled header the compiler cannot use is compiled as text: correct but slow. CMake passes
# -Winvalid-pch with it, so the build says so.

# The headers of each kind: only headers from outside the tree, so that a change of ours never
# rebuilds them. Widgets and gtest kinds include the Core list.
set(TOLV_PCH_CORE
    <algorithm> <array> <cmath> <functional> <map> <memory> <optional> <set> <string> <utility> <vector>
    <QByteArray> <QCoreApplication> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap>
    <QObject> <QPointer> <QRegularExpression> <QScopeGuard> <QString> <QStringList> <QTemporaryDir>
    <QTimer> <QVariant>)
set(TOLV_PCH_WIDGETS
    <QAction> <QApplication> <QCheckBox> <QComboBox> <QGridLayout> <QGroupBox> <QHBoxLayout>
    <QHeaderView> <QLabel> <QLineEdit> <QMenu> <QPushButton> <QTabWidget> <QToolButton> <QVBoxLayout>
    <QWidget>)
set(TOLV_PCH_TEST <gtest/gtest.h>)

# Units (paths from the source root) whose file-local names clash with another unit of their target;
# each compiles on its own.
set(TOLV_UNITY_ALONE
    Components/KVLib/Source/uFb/kv_DBRecord.cpp
    Components/KVLib/Source/uForms/kvF_Login.cpp
    Components/KVLib/Source/uForms/kvF_xlExportGrid.cpp
    src/acts/forms/f_Parcel.cpp
    src/acts/u_ActLists.cpp
    src/acts/u_ActSubjsGold.cpp
    src/acts/u_Commission.cpp
    src/acts/u_Parcel.cpp
    src/acts/u_ParcelPackets.cpp
    src/acts/u_ParcelSubjGold.cpp
    src/acts/u_Parcels.cpp
    src/cash/PenaltyWarrants.cpp
    src/cash/RegisterStructure.cpp
    src/cash/forms/f_CashBook.cpp
    src/cash/forms/f_RegisterStructure.cpp
    src/contracts/PenaltyCompanyInfo.cpp
    src/contracts/PenaltyContracts.cpp
    src/contracts/PenaltyContractsList.cpp
    src/contracts/PenaltyDebitors.cpp
    src/contracts/PenaltyDirectories.cpp
    src/contracts/PenaltyOperations.cpp
    src/contracts/PenaltySales.cpp
    src/contracts/U_Zayavlenie.cpp
    src/contracts/forms/f_DirFilial.cpp
    src/contracts/u_ContractPrmsFiller.cpp
    src/contracts/u_Exchange.cpp
    src/contracts/u_PercCalcBatch.cpp
    src/contracts/u_SaveStep.cpp
    src/contracts/u_contractSubjects.cpp
    src/desk/forms/ToSaleUnit.cpp
    src/desk/forms/f_FRNalogs.cpp
    src/desk/forms/f_PenaltyOrderEdit.cpp
    src/desk/forms/f_Sale.cpp
    src/desk/forms/f_TakingSaleDown.cpp
    src/desk/forms/f_Zayavleniya.cpp
    src/desk/u_ContractEditor.cpp
    src/desk/u_ContractEditorSave.cpp
    src/desk/u_DeferralApplication.cpp
    src/desk/u_FRNalogs.cpp
    src/desk/u_OperationPayment.cpp
    src/desk/u_Sale.cpp
    src/desk/u_TakingSaleDown.cpp
    src/desk/u_ToSale.cpp
    src/exchange/forms/f_ExchangeHistory.cpp
    src/exchange/forms/f_Import.cpp
    src/exchange/u_ExchangeFile.cpp
    src/exchange/u_ExportImportKinds.cpp
    src/exchange/u_ExportImportUnique.cpp
    src/reports/forms/PenaltyReportsUnit.cpp
    src/reports/forms/r_WareList.cpp
    src/reports/r_InventSpreadsheet.cpp
    src/shell/SettingsUnit.cpp
    src/shell/SettingsUnitValues.cpp
    src/shell/f_LangMaster.cpp
    src/shell/f_Main/f_MainBooks.cpp
    src/shell/f_Main/f_MainDocumentMenu.cpp
    src/shell/f_Main/f_MainRights.cpp
    src/zvit/forms/f_CompanyInfo.cpp
    src/zvit/forms/f_Zvit2dBase.cpp
    src/zvit/forms/f_ZvitRepProperties.cpp
    src/zvit/forms/f_ZvitReports.cpp
    src/zvit/forms/f_ZvitResults.cpp
    src/zvit/forms/u_zvit2dBase.cpp
    tests/KVLib/uFb/DBRecordTest.cpp
    tests/KVLib/uFb/GridWrapperTest.cpp
    tests/KVLib/uFiscalRegister/CommandsTest.cpp
    tests/KVLib/uFiscalRegister/DialogsTest.cpp
    tests/KVLib/uFiscalRegister/ProgrammingTest.cpp
    tests/KVLib/uFiscalRegister/ReceiptsTest.cpp
    tests/KVLib/uFiscalRegister/StartTest.cpp
    tests/KVLib/uForms/DynPropsEditTest.cpp
    tests/KVLib/uForms/ExportGridTest.cpp
    tests/KVLib/uForms/LoginTest.cpp
    tests/KVLib/uForms/SetGridColumnsTest.cpp
    tests/KVLib/uReportSystem/ReportPrintTest.cpp
    tests/db/CascadeTest.cpp
    tests/db/DemoTest.cpp
    tests/db/FunctionTest.cpp
    tests/db/KeyTriggerTest.cpp
    tests/db/RoleTest.cpp
    tests/platform/fb/CachedUpdatesTest.cpp
    tests/src/acts/ActContractsTest.cpp
    tests/src/acts/ActLocksTest.cpp
    tests/src/acts/ActRecordTest.cpp
    tests/src/acts/ActSubjsGoldTest.cpp
    tests/src/acts/ParcelDocsTest.cpp
    tests/src/acts/forms/ActDialogTest.cpp
    tests/src/acts/forms/ParcelDialogTest.cpp
    tests/src/cash/RegisterStructureTest.cpp
    tests/src/cash/forms/RegisterWindowTest.cpp
    tests/src/contracts/AgentsServerTest.cpp
    tests/src/contracts/ContractInfoTest.cpp
    tests/src/contracts/ContractSaveTest.cpp
    tests/src/contracts/ExchangeTest.cpp
    tests/src/contracts/NumberingTest.cpp
    tests/src/contracts/OperationsTest.cpp
    tests/src/contracts/PercCalcBatchTest.cpp
    tests/src/contracts/PrmsFillerTest.cpp
    tests/src/contracts/SalesTest.cpp
    tests/src/contracts/SubjectsTest.cpp
    tests/src/dbf/DbfTableTest.cpp
    tests/src/dbf/ExportTest.cpp
    tests/src/desk/ContractEditorSaveTest.cpp
    tests/src/desk/ContractEditorTest.cpp
    tests/src/exchange/ExchangeFileTest.cpp
    tests/src/exchange/ExportImportUniqueTest.cpp
    tests/src/reports/forms/PenaltyOpsReportTest.cpp
    tests/src/reports/forms/ToSaleReportTest.cpp
    tests/src/reports/forms/UserLogsReportTest.cpp
    tests/src/reports/forms/WareReportTest.cpp
    tests/src/shell/LoginTest.cpp
    tests/src/shell/MainWindowTest.cpp
    tests/src/shell/ServerLoginTest.cpp
)

# True when <target> links <wanted> directly or through the targets it links.
function(tolv_links_to out target wanted)
    set(seen "")
    set(queue ${target})
    set(found FALSE)
    while(queue)
        list(POP_FRONT queue t)
        if(t IN_LIST seen OR NOT TARGET ${t})
            continue()
        endif()
        list(APPEND seen ${t})
        get_target_property(aliased ${t} ALIASED_TARGET)
        if(aliased)
            set(t ${aliased})
        endif()
        if(t STREQUAL wanted)
            set(found TRUE)
            break()
        endif()
        get_target_property(type ${t} TYPE)
        set(libs "")
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(direct ${t} LINK_LIBRARIES)
            if(direct)
                list(APPEND libs ${direct})
            endif()
        endif()
        get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
        if(iface)
            list(APPEND libs ${iface})
        endif()
        foreach(lib ${libs})
            # $<LINK_ONLY:x> and friends: the target inside the expression.
            string(REGEX REPLACE "^\\$<[A-Z_]+:([^>]+)>$" "\\1" lib "${lib}")
            if(TARGET ${lib})
                list(APPEND queue ${lib})
            endif()
        endforeach()
    endwhile()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# Every target defined under <dir> and its subfolders.
function(tolv_targets_under out dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        tolv_targets_under(more ${sub})
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# One small target owns each precompiled header; the others reuse it. The owner is of the consumers'
# kind (a library compiles -fPIC, a program -fPIE: a header precompiled one way is useless the other).
function(tolv_pch_owner name kind is_exe)
    set(libs Qt6::Core)
    set(headers ${TOLV_PCH_CORE})
    if(kind MATCHES "widgets")
        list(APPEND libs Qt6::Widgets)
        list(APPEND headers ${TOLV_PCH_WIDGETS})
    endif()
    if(kind MATCHES "test")
        list(APPEND libs GTest::gtest)
        list(APPEND headers ${TOLV_PCH_TEST})
    endif()
    set(src ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
    if(is_exe)
        file(CONFIGURE OUTPUT ${src} CONTENT "int main() { return 0; }\n")
        add_executable(${name} EXCLUDE_FROM_ALL ${src})
    else()
        file(CONFIGURE OUTPUT ${src} CONTENT "// The owner of a shared precompiled header.\n")
        add_library(${name} STATIC EXCLUDE_FROM_ALL ${src})
    endif()
    set_target_properties(${name} PROPERTIES AUTOMOC OFF UNITY_BUILD OFF)
    target_link_libraries(${name} PRIVATE ${libs})
    target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

function(tolv_speed_up_targets)
    tolv_targets_under(targets ${CMAKE_SOURCE_DIR})
    get_property(common_options DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY COMPILE_OPTIONS)
    set(owners "")
    foreach(t ${targets})
        get_target_property(type ${t} TYPE)
        if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|OBJECT_LIBRARY|SHARED_LIBRARY)$")
            continue()
        endif()
        if(t MATCHES "^tolv_pch_")
            continue()
        endif()
        get_target_property(no_unity ${t} TOLV_NO_UNITY)
        if(TOLV_UNITY_BUILD AND NOT no_unity)
            set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TOLV_UNITY_BATCH})
            get_target_property(sources ${t} SOURCES)
            get_target_property(source_dir ${t} SOURCE_DIR)
            foreach(src ${sources})
                cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE full)
                cmake_path(RELATIVE_PATH full BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE rel)
                if(rel IN_LIST TOLV_UNITY_ALONE)
                    set_source_files_properties(${full} TARGET_DIRECTORY ${t}
                        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
                endif()
            endforeach()
        endif()
        if(NOT TOLV_PCH)
            continue()
        endif()
        # A target with flags of its own would not accept a header compiled without them.
        get_target_property(options ${t} COMPILE_OPTIONS)
        get_target_property(own_pch ${t} PRECOMPILE_HEADERS)
        if(NOT options)
            set(options "")
        endif()
        if(NOT options STREQUAL common_options OR own_pch)
            continue()
        endif()
        tolv_links_to(has_core ${t} Qt6::Core)
        if(NOT has_core)
            continue()
        endif()
        tolv_links_to(has_widgets ${t} Qt6::Widgets)
        tolv_links_to(has_gtest ${t} GTest::gtest)
        set(kind core)
        if(has_widgets)
            set(kind widgets)
        endif()
        if(type STREQUAL "EXECUTABLE")
            set(is_exe TRUE)
            if(has_gtest)
                string(APPEND kind "_test")
            endif()
            set(owner tolv_pch_exe_${kind})
        else()
            set(is_exe FALSE)
            set(owner tolv_pch_lib_${kind})
        endif()
        if(NOT owner IN_LIST owners)
            tolv_pch_owner(${owner} ${kind} ${is_exe})
            list(APPEND owners ${owner})
        endif()
        target_precompile_headers(${t} REUSE_FROM ${owner})
    endforeach()
endfunction()
