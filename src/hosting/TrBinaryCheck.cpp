/*
 * Inspects a plugin's shared object before it is loaded. whyNotLoadable rejects a file that is not
 * regular, one that is not ELF, and one shorter than the extent its ELF headers claim. The VST3
 * functions find this machine's binary inside a bundle and apply the same check to it.
 */
#include "TrBinaryCheck.h"

#include "base/TrSafeFiles.h"

#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace TrBinaryCheck
{
namespace
{
juce::String machine()
{
    utsname names {};
    // Falls back to x86_64 when uname fails.
    return uname (&names) == 0 ? juce::String (names.machine) : juce::String ("x86_64");
}

/** The bytes the ELF file's headers say it holds, or 0 when it is no ELF file. */
template <typename Header, typename ProgramHeader>
juce::uint64 lengthClaimed (int fd)
{
    Header header {};
    if (pread (fd, &header, sizeof (header), 0) != static_cast<ssize_t> (sizeof (header)))
        return 0;

    // The claim is the farthest end among the ELF header, the section header table, the program
    // header table and each loadable segment's file bytes; for example, 9 program headers of 56
    // bytes at offset 64 end at 568.
    juce::uint64 needed = sizeof (header);
    if (header.e_shoff != 0)
        needed = std::max<juce::uint64> (needed, header.e_shoff + static_cast<juce::uint64> (header.e_shnum) * header.e_shentsize);
    needed = std::max<juce::uint64> (needed, header.e_phoff + static_cast<juce::uint64> (header.e_phnum) * header.e_phentsize);

    // Stops early when entries are smaller than the struct or a read comes up short; whatever was
    // read so far still counts.
    for (juce::uint64 i = 0; i < header.e_phnum && header.e_phentsize >= sizeof (ProgramHeader); ++i)
    {
        ProgramHeader segment {};
        if (pread (fd, &segment, sizeof (segment), static_cast<off_t> (header.e_phoff + i * header.e_phentsize)) != static_cast<ssize_t> (sizeof (segment)))
            break;
        if (segment.p_type == PT_LOAD)
            needed = std::max<juce::uint64> (needed, segment.p_offset + segment.p_filesz);
    }
    return needed;
}
}

juce::String whyNotLoadable (const juce::File& binary)
{
    const auto path = binary.getFullPathName();
    if (const auto problem = TrSafeFiles::whyNotRegularFile (binary); problem.isNotEmpty())
        return problem;

    // O_NONBLOCK keeps the open from waiting should the path be a FIFO.
    const auto fd = open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return path + " cannot be read";

    struct stat info {};
    unsigned char ident[EI_NIDENT] {};
    juce::String problem;
    // The size comes from the same descriptor the headers are read from.
    if (fstat (fd, &info) != 0 || pread (fd, ident, sizeof (ident), 0) != static_cast<ssize_t> (sizeof (ident))
        || std::memcmp (ident, ELFMAG, SELFMAG) != 0)
    {
        problem = "is damaged (" + path + " is not a shared object)";
    }
    else
    {
        const auto size = static_cast<juce::uint64> (info.st_size);
        // Anything not marked 64-bit is read with the 32-bit layouts.
        const auto claimed = ident[EI_CLASS] == ELFCLASS64 ? lengthClaimed<Elf64_Ehdr, Elf64_Phdr> (fd)
                                                           : lengthClaimed<Elf32_Ehdr, Elf32_Phdr> (fd);
        // A claim of 0 means the header itself could not be read. Example: a 4096-byte file whose
        // last loadable segment ends at 8192 is cut short.
        if (claimed == 0 || claimed > size)
            problem = "is damaged (" + path + " is cut short: " + juce::String (static_cast<juce::int64> (size)) + " bytes, its headers need "
                    + juce::String (static_cast<juce::int64> (claimed)) + ")";
    }
    close (fd);
    return problem;
}

juce::File vst3Binary (const juce::File& bundle)
{
    // Example: Foo.vst3 on x86_64 gives Foo.vst3/Contents/x86_64-linux/Foo.so.
    return bundle.getChildFile ("Contents").getChildFile (machine() + "-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

juce::String whyNotLoadableVst3 (const juce::File& bundle)
{
    const auto binary = vst3Binary (bundle);
    if (! binary.exists())
        return "no binary for " + machine() + "-linux in " + bundle.getFullPathName();
    if (const auto problem = whyNotLoadable (binary); problem.isNotEmpty())
        return "the plugin's binary " + problem;
    return {};
}
}
