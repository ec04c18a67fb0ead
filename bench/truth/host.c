/* Renders a mono raw float32 signal through one fresh instance of an LV2 plugin.
 *
 *   host URI RATE IN.f32 OUT.f32
 *
 * Controls sit at their defaults; the signal goes to every main audio input, the other audio
 * inputs get silence, CV inputs zeros and atom inputs empty sequences. The main outputs are
 * written interleaved as raw float32, and one line goes to stdout once the run is over:
 *   "ins N outs N latency L"   (L = -1 when the plugin reports no latency)
 * lv2file cannot do this job: it maps audio by port order only, wants every input fed from the
 * file and cannot read the latency port. Exit status 2 means the plugin could not be set up. */
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <ctype.h>
#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Every run() call processes exactly this many frames. The input is zero-padded up to whole
   blocks, and this value is also announced as the maximum and nominal block length. */
#define BLOCK 512
/* Byte size of each atom port buffer and of the sequenceSize option. Before each run, output
   sequences are offered this capacity minus the atom header. */
#define ATOM_CAPACITY 65536
/* Upper bound on main ports per direction: main_ports stops choosing once it reaches it, so a
   plugin is treated as at most a stereo pair. */
#define MAX_MAIN 2

/* Every setup error ends here, with the message and a newline on stderr and then exit status 2, so
   callers never see it return. */
static void fail (const char* fmt, ...)
{
    va_list args;
    va_start (args, fmt);
    vfprintf (stderr, fmt, args);
    va_end (args);
    fputc ('\n', stderr);
    exit (2);
}

/* ---- urid:map and urid:unmap: a plain list, the index is the URID */
static char* uris[4096];
/* Slots used in uris. URID k lives at uris[k - 1], which leaves 0 as the value that maps to
   nothing. */
static uint32_t uri_count;

/* Linear search, so the same URI always gets the same URID. A new URI is copied and gets the next
   number: the first one ever mapped gets 1. Once all 4096 slots are taken it returns 0 instead of
   growing. */
static LV2_URID map_uri (LV2_URID_Map_Handle unused, const char* uri)
{
    (void) unused;
    for (uint32_t i = 0; i < uri_count; ++i)
        if (strcmp (uris[i], uri) == 0)
            return i + 1;
    if (uri_count == sizeof uris / sizeof uris[0])
        return 0;
    uris[uri_count] = strdup (uri);
    return ++uri_count;
}

/* Inverse of map_uri: any URID outside 1..uri_count, 0 included, yields NULL. */
static const char* unmap_uri (LV2_URID_Unmap_Handle unused, LV2_URID urid)
{
    (void) unused;
    return urid >= 1 && urid <= uri_count ? uris[urid - 1] : NULL;
}

/* Plugin log messages of every type go to stderr, so stdout carries only the final summary line. */
static int log_printf (LV2_Log_Handle unused, LV2_URID type, const char* fmt, ...)
{
    (void) unused;
    (void) type;
    va_list args;
    va_start (args, fmt);
    const int n = vfprintf (stderr, fmt, args);
    va_end (args);
    return n;
}

static int log_vprintf (LV2_Log_Handle unused, LV2_URID type, const char* fmt, va_list args)
{
    (void) unused;
    (void) type;
    return vfprintf (stderr, fmt, args);
}

/* ---- worker: the work is done at once; its responses wait for the end of run() */
static const LV2_Worker_Interface* worker;
static LV2_Handle worker_handle;
/* Queue of worker responses, packed as a uint32_t size followed by that many bytes. It fills
   during run() and is drained by deliver_responses. */
static char responses[65536];
static size_t responses_used;

/* Appends one size-prefixed record. If header plus payload would pass the end of the queue,
   nothing is written and NO_SPACE is returned. For example, 10 bytes of data take 14 bytes of
   queue with the 4-byte size. */
static LV2_Worker_Status respond (LV2_Worker_Respond_Handle unused, uint32_t size, const void* data)
{
    (void) unused;
    if (responses_used + sizeof size + size > sizeof responses)
        return LV2_WORKER_ERR_NO_SPACE;
    memcpy (responses + responses_used, &size, sizeof size);
    memcpy (responses + responses_used + sizeof size, data, size);
    responses_used += sizeof size + size;
    return LV2_WORKER_SUCCESS;
}

/* The plugin's schedule call does the work synchronously on the calling thread, inside run(), with
   respond queuing any answers. Without a worker interface it reports an unknown error. */
static LV2_Worker_Status schedule (LV2_Worker_Schedule_Handle unused, uint32_t size, const void* data)
{
    (void) unused;
    if (worker == NULL)
        return LV2_WORKER_ERR_UNKNOWN;
    return worker->work (worker_handle, respond, NULL, size, data);
}

/* Walks the queue size, then payload, then the next record, handing each response back in the
   order it was queued. It then empties the queue before calling end_run if the plugin has one. */
static void deliver_responses (void)
{
    for (size_t at = 0; at < responses_used;)
    {
        uint32_t size;
        memcpy (&size, responses + at, sizeof size);
        worker->work_response (worker_handle, size, responses + at + sizeof size);
        at += sizeof size + size;
    }
    responses_used = 0;
    if (worker->end_run != NULL)
        worker->end_run (worker_handle);
}

/* ---- choosing the main audio ports */
typedef struct
{
    /* Nodes built once in main and shared by all the port queries below, so no query has to create
       URIs of its own. */
    LilvWorld* world;
    const LilvPlugin* plugin;
    LilvNode *audio, *input, *output, *group, *designation, *left, *right, *center, *side_chain, *side_chain_of, *reports_latency, *latency;
} Lookup;

/* 0 for left, 1 for right, 2 for center, -1 for an undesignated port. */
static int channel_rank (const Lookup* l, const LilvPort* port)
{
    LilvNodes* designations = lilv_port_get_value (l->plugin, port, l->designation);
    int rank = -1;
    LILV_FOREACH (nodes, i, designations)
    {
        const LilvNode* d = lilv_nodes_get (designations, i);
        /* When a port carries several designations, the last one that is left, right or center
           wins; any other designation leaves the rank unchanged. */
        rank = lilv_node_equals (d, l->left) ? 0 : lilv_node_equals (d, l->right) ? 1 : lilv_node_equals (d, l->center) ? 2 : rank;
    }
    lilv_nodes_free (designations);
    return rank;
}

static LilvNode* port_group (const Lookup* l, const LilvPort* port)
{
    LilvNodes* groups = lilv_port_get_value (l->plugin, port, l->group);
    /* Only the first pg:group counts. The copy belongs to the caller, who frees it; NULL means the
       port has no group. */
    LilvNode* group = groups != NULL && lilv_nodes_size (groups) > 0 ? lilv_node_duplicate (lilv_nodes_get_first (groups)) : NULL;
    lilv_nodes_free (groups);
    return group;
}

static int same_group (const LilvNode* a, const LilvNode* b)
{
    /* Two NULL groups count as the same, so ports of a plugin without groups match a NULL wanted
       group. */
    return (a == NULL && b == NULL) || (a != NULL && b != NULL && lilv_node_equals (a, b));
}

/* A port counts as side chain if it has lv2:isSideChain itself, or if its group is the subject of
   any sideChainOf statement in the world. */
static int is_side_chain (const Lookup* l, const LilvPort* port)
{
    LilvNode* group = port_group (l, port);
    const int side = lilv_port_has_property (l->plugin, port, l->side_chain)
                  || (group != NULL && lilv_world_ask (l->world, group, l->side_chain_of, NULL));
    lilv_node_free (group);
    return side;
}

/* Whether an undesignated port's symbol reads like a signal's: some plugins put a modulation
   input (swh's modDelay: "delay") before the signal's. */
static int named_like_signal (const Lookup* l, const LilvPort* port)
{
    char symbol[64];
    /* The symbol is copied into 64 bytes, truncating longer ones, then lowercased so that "In_L"
       and "in_l" match alike. */
    snprintf (symbol, sizeof symbol, "%s", lilv_node_as_string (lilv_port_get_symbol (l->plugin, port)));
    for (char* c = symbol; *c; ++c)
        *c = (char) tolower ((unsigned char) *c);
    /* A prefix "in" or "out", or "_in", "_out", "left" or "right" anywhere: "input" and "sig_out"
       match, "delay" does not. */
    return strncmp (symbol, "in", 2) == 0 || strncmp (symbol, "out", 3) == 0 || strstr (symbol, "_in") || strstr (symbol, "_out")
        || strstr (symbol, "left") || strstr (symbol, "right");
}

/* The main ports of one direction, in channel order: the plugin's pg:mainInput/pg:mainOutput
   group; else the group of the first port designated left, right or center; else the first
   audio ports that are no side chain, those named like a signal first. At most MAX_MAIN. */
static int main_ports (const Lookup* l, const LilvNode* direction, const LilvNode* main_group, uint32_t* chosen)
{
    const uint32_t n = lilv_plugin_get_num_ports (l->plugin);
    /* wanted is always freed at the end, so the declared main group is copied rather than
       borrowed. */
    LilvNode* wanted = main_group != NULL ? lilv_node_duplicate (main_group) : NULL;
    int designated = main_group != NULL;

    /* Without a declared main group, the first designated non-side-chain port of this direction
       names the wanted group, which is NULL if that port has none. */
    for (uint32_t i = 0; i < n && ! designated; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (l->plugin, i);
        if (lilv_port_is_a (l->plugin, port, l->audio) && lilv_port_is_a (l->plugin, port, direction)
            && channel_rank (l, port) >= 0 && ! is_side_chain (l, port))
        {
            wanted = port_group (l, port);
            designated = 1;
        }
    }

    /* Designated: rank 0 to 2 take left, right and center, one port each (a crossover designates
       every band's pair alike, and its first pair is the main one), rank 3 the main group's
       other ports. Undesignated: pass 0 takes the ports named like a signal, pass 1 any. */
    int count = 0;
    /* Designated searches run passes 0 to 3 regardless of what earlier passes found. Undesignated
       ones stop after pass 0 if it found anything, so pass 1 only comes into play when no port is
       named like a signal. */
    for (int pass = 0; pass < (designated ? 4 : 2) && (designated || count == 0); ++pass)
        for (uint32_t i = 0, taken = 0; i < n && count < MAX_MAIN && ! (designated && pass < 3 && taken); ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (l->plugin, i);
            if (! lilv_port_is_a (l->plugin, port, l->audio) || ! lilv_port_is_a (l->plugin, port, direction) || is_side_chain (l, port))
                continue;
            LilvNode* group = port_group (l, port);
            const int rank = channel_rank (l, port);
            /* Pass 3 adds undesignated ports only when a main group was declared. For a group of
               left and right without center, pass 0 takes left, pass 1 takes right, and MAX_MAIN
               then blocks further ports. */
            const int take = designated ? same_group (group, wanted) && (rank == pass || (pass == 3 && rank < 0 && main_group != NULL))
                                        : pass == 1 || named_like_signal (l, port);
            lilv_node_free (group);
            if (take)
            {
                chosen[count++] = i;
                ++taken;
            }
        }
    lilv_node_free (wanted);
    return count;
}

/* The latency is told by a port property or, in newer plugins, by a designation. */
static int reports_latency (const Lookup* l, const LilvPort* port)
{
    LilvNodes* designations = lilv_port_get_value (l->plugin, port, l->designation);
    const int reports = lilv_port_has_property (l->plugin, port, l->reports_latency)
                     || (designations != NULL && lilv_nodes_contains (designations, l->latency));
    lilv_nodes_free (designations);
    return reports;
}

static float* floats (size_t n)
{
    /* calloc zeroes the memory, so every buffer starts silent and the padded tail of the signal is
       zeros. */
    float* p = calloc (n, sizeof (float));
    if (p == NULL)
        fail ("out of memory");
    return p;
}

int main (int argc, char** argv)
{
    if (argc != 5)
        fail ("usage: host URI RATE IN.f32 OUT.f32");
    const double rate = atof (argv[2]);

    FILE* in = fopen (argv[3], "rb");
    if (in == NULL)
        fail ("cannot read %s", argv[3]);
    fseek (in, 0, SEEK_END);
    /* Trailing bytes that do not make a whole float are dropped: a 4100-byte file gives 1025
       samples. */
    const size_t length = (size_t) ftell (in) / sizeof (float);
    fseek (in, 0, SEEK_SET);
    /* Rounded up: 1025 samples make 3 blocks of 512, the last holding 1 sample and 511 zeros. */
    const size_t blocks = (length + BLOCK - 1) / BLOCK;
    float* signal = floats (blocks * BLOCK);
    if (fread (signal, sizeof (float), length, in) != length)
        fail ("cannot read %s", argv[3]);
    fclose (in);

    LilvWorld* world = lilv_world_new();
    lilv_world_load_all (world);
    LilvNode* uri = lilv_new_uri (world, argv[1]);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    if (plugin == NULL)
        fail ("no LV2 plugin %s", argv[1]);

    /* Initialisers follow the order of Lookup's fields, so they must change together with it. */
    Lookup l = { world, plugin, lilv_new_uri (world, LV2_CORE__AudioPort), lilv_new_uri (world, LV2_CORE__InputPort),
                 lilv_new_uri (world, LV2_CORE__OutputPort), lilv_new_uri (world, LV2_PORT_GROUPS__group),
                 lilv_new_uri (world, LV2_CORE__designation), lilv_new_uri (world, LV2_PORT_GROUPS__left),
                 lilv_new_uri (world, LV2_PORT_GROUPS__right), lilv_new_uri (world, LV2_PORT_GROUPS__center),
                 lilv_new_uri (world, LV2_CORE_PREFIX "isSideChain"), lilv_new_uri (world, LV2_PORT_GROUPS__sideChainOf),
                 lilv_new_uri (world, LV2_CORE__reportsLatency), lilv_new_uri (world, LV2_CORE__latency) };
    LilvNode* control = lilv_new_uri (world, LV2_CORE__ControlPort);
    LilvNode* cv = lilv_new_uri (world, LV2_CORE__CVPort);
    LilvNode* atom = lilv_new_uri (world, LV2_ATOM__AtomPort);
    LilvNode* optional = lilv_new_uri (world, LV2_CORE__connectionOptional);
    LilvNode* main_input = lilv_new_uri (world, LV2_PORT_GROUPS__mainInput);
    LilvNode* main_output = lilv_new_uri (world, LV2_PORT_GROUPS__mainOutput);
    LilvNode* worker_interface = lilv_new_uri (world, LV2_WORKER__interface);

    LilvNodes* main_in_group = lilv_plugin_get_value (plugin, main_input);
    LilvNodes* main_out_group = lilv_plugin_get_value (plugin, main_output);
    uint32_t ins[MAX_MAIN], outs[MAX_MAIN];
    /* Only the first declared mainInput or mainOutput group is used. */
    int in_count = main_ports (&l, l.input, main_in_group ? lilv_nodes_get_first (main_in_group) : NULL, ins);
    const int out_count = main_ports (&l, l.output, main_out_group ? lilv_nodes_get_first (main_out_group) : NULL, outs);
    if (in_count == 0 || out_count == 0)
        fail ("no main audio input or output");
    /* With in_count reduced to 1, only the first chosen input gets the signal in the connection
       loop; the second is fed zeros. */
    if (out_count == 1)
        in_count = 1; /* one output: a mono plugin, whatever else it takes in */

    const uint32_t n = lilv_plugin_get_num_ports (plugin);
    float* mins = floats (n);
    float* maxes = floats (n);
    float* defaults = floats (n);
    float* values = floats (n);
    /* Ports without a default or minimum get NaN here, which the connection loop falls back from. */
    lilv_plugin_get_port_ranges_float (plugin, mins, maxes, defaults);

    /* The options point at these locals, which live through all of main and so outlive the
       instance. */
    int32_t min_block = 1, max_block = BLOCK, sequence_size = ATOM_CAPACITY;
    float sample_rate = (float) rate;
    LV2_URID_Map map = { NULL, map_uri };
    LV2_URID_Unmap unmap = { NULL, unmap_uri };
    LV2_Log_Log log = { NULL, log_printf, log_vprintf };
    LV2_Worker_Schedule schedule_feature = { NULL, schedule };
    const LV2_URID int_type = map_uri (NULL, LV2_ATOM__Int);
    /* Nominal and maximum block length both point at max_block. The all-zero entry ends the list. */
    LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, map_uri (NULL, LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), int_type, &min_block },
        { LV2_OPTIONS_INSTANCE, 0, map_uri (NULL, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), int_type, &max_block },
        { LV2_OPTIONS_INSTANCE, 0, map_uri (NULL, LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), int_type, &max_block },
        { LV2_OPTIONS_INSTANCE, 0, map_uri (NULL, LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), int_type, &sequence_size },
        { LV2_OPTIONS_INSTANCE, 0, map_uri (NULL, LV2_PARAMETERS__sampleRate), sizeof (float), map_uri (NULL, LV2_ATOM__Float), &sample_rate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, NULL },
    };
    /* f_bounded carries no data: it promises the plugin that run never gets more than max_block
       frames. */
    const LV2_Feature f_map = { LV2_URID__map, &map }, f_unmap = { LV2_URID__unmap, &unmap }, f_log = { LV2_LOG__log, &log },
                      f_options = { LV2_OPTIONS__options, options }, f_schedule = { LV2_WORKER__schedule, &schedule_feature },
                      f_bounded = { LV2_BUF_SIZE__boundedBlockLength, NULL };
    const LV2_Feature* features[] = { &f_map, &f_unmap, &f_log, &f_options, &f_schedule, &f_bounded, NULL };

    LilvInstance* instance = lilv_plugin_instantiate (plugin, rate, features);
    if (instance == NULL)
        fail ("the plugin does not instantiate");
    /* worker is set only when the plugin advertises the interface; schedule and the block loop
       check it for NULL. */
    if (lilv_plugin_has_extension_data (plugin, worker_interface))
    {
        worker = lilv_instance_get_extension_data (instance, LV2_WORKER__interface);
        worker_handle = lilv_instance_get_handle (instance);
    }

    const LV2_URID sequence_type = map_uri (NULL, LV2_ATOM__Sequence), chunk_type = map_uri (NULL, LV2_ATOM__Chunk);
    float* main_in = floats (BLOCK);
    float* zeros = floats (BLOCK);
    float* main_out[MAX_MAIN];
    /* One pointer per port, where NULL marks a port without an atom buffer, so the block loop
       knows which buffers to refill. */
    LV2_Atom_Sequence* atoms[n];
    int latency_port = -1;
    for (uint32_t i = 0; i < n; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
        const int is_input = lilv_port_is_a (plugin, port, l.input);
        atoms[i] = NULL;
        if (lilv_port_is_a (plugin, port, control))
        {
            /* Default, else minimum, else 0: a port with only a maximum starts at 0. Output
               controls get a slot too, and the latency port's slot is read back at the end. */
            values[i] = ! isnan (defaults[i]) ? defaults[i] : ! isnan (mins[i]) ? mins[i] : 0.0f;
            if (! is_input && reports_latency (&l, port))
                latency_port = (int) i;
            lilv_instance_connect_port (instance, i, &values[i]);
        }
        else if (lilv_port_is_a (plugin, port, l.audio) || lilv_port_is_a (plugin, port, cv))
        {
            /* All chosen main inputs share main_in, so a stereo pair gets the same samples. CV
               inputs and other audio inputs share the zero buffer. */
            float* buffer = zeros; /* inputs that are not main stay silent */
            for (int c = 0; c < in_count; ++c)
                if (is_input && ins[c] == i)
                    buffer = main_in;
            /* Each audio or CV output gets a buffer of its own, so no output writes over main_in
               or zeros. */
            if (! is_input)
                buffer = floats (BLOCK);
            /* main_out is indexed by channel order as main_ports chose it, not by port index. */
            for (int c = 0; c < out_count; ++c)
                if (outs[c] == i)
                    main_out[c] = buffer;
            lilv_instance_connect_port (instance, i, buffer);
        }
        else if (lilv_port_is_a (plugin, port, atom))
        {
            /* 64-byte alignment; ATOM_CAPACITY is a multiple of 64, as aligned_alloc requires. */
            atoms[i] = aligned_alloc (64, ATOM_CAPACITY);
            lilv_instance_connect_port (instance, i, atoms[i]);
        }
        else if (lilv_port_has_property (plugin, port, optional))
            lilv_instance_connect_port (instance, i, NULL);
        else
            fail ("port %u is of a kind this host does not feed", i);
    }
    FILE* out = fopen (argv[4], "wb");
    if (out == NULL)
        fail ("cannot write %s", argv[4]);
    float* interleaved = floats ((size_t) BLOCK * out_count);

    lilv_instance_activate (instance);
    for (size_t b = 0; b < blocks; ++b)
    {
        /* Always copies a whole block. The padded signal keeps the last block's read within its
           allocation. */
        memcpy (main_in, signal + b * BLOCK, BLOCK * sizeof (float));
        /* Before each run, input sequences are reset to empty: the body holds only the sequence
           header and no events. Outputs get their capacity in atom.size, typed as a chunk. */
        for (uint32_t i = 0; i < n; ++i)
            if (atoms[i] != NULL && lilv_port_is_a (plugin, lilv_plugin_get_port_by_index (plugin, i), l.input))
                *atoms[i] = (LV2_Atom_Sequence) { { sizeof (LV2_Atom_Sequence_Body), sequence_type }, { 0, 0 } };
            else if (atoms[i] != NULL)
                atoms[i]->atom = (LV2_Atom) { ATOM_CAPACITY - sizeof (LV2_Atom), chunk_type };
        lilv_instance_run (instance, BLOCK);
        /* Responses from block b reach the plugin after its run and before block b+1. */
        if (worker != NULL)
            deliver_responses();
        /* Sample s of channel c goes to s * out_count + c: in stereo, s = 3 and c = 1 land at 7. */
        for (int s = 0; s < BLOCK; ++s)
            for (int c = 0; c < out_count; ++c)
                interleaved[s * out_count + c] = main_out[c][s];
        /* The last block writes only real samples: with 1025 samples in 3 blocks, b = 2 keeps 1025
           - 1024 = 1. */
        const size_t keep = b + 1 < blocks ? BLOCK : length - b * BLOCK;
        fwrite (interleaved, sizeof (float), keep * out_count, out);
    }
    lilv_instance_deactivate (instance);
    fclose (out);

    /* The latency is printed rounded to a whole number, from the last value the plugin wrote to
       its port, or -1 when no port reports it. */
    printf ("ins %d outs %d latency %.0f\n", in_count, out_count, latency_port >= 0 ? values[latency_port] : -1.0);
    lilv_instance_free (instance);
    return 0;
}
