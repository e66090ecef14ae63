// The utility routines live in the files of this folder.
namespace util {
}
