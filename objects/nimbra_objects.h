/*
 * Nimbra Creator objects: create an object of an installed component by its ProgID and call its
 * members by name with variant arguments. Plain C, so that any language can use it (C, C++, or
 * Python through ctypes). Link with `pkg-config --cflags --libs nimbra-objects`.
 *
 *   nimbra_object *settings;
 *   if (nimbra_object_create("tvpdf29.PDFPrinterSettings", &settings) != 0) {
 *     fprintf(stderr, "Error %ld: %s\n", nimbra_error_number(), nimbra_error_description());
 *     return 1;
 *   }
 *   nimbra_variant args[2];
 *   nimbra_variant_set_string(&args[0], "output");
 *   nimbra_variant_set_string(&args[1], "/tmp/next.pdf");
 *   nimbra_object_call(settings, "SetValue", args, 2, NULL);
 *   nimbra_variant_clear(&args[0]);
 *   nimbra_variant_clear(&args[1]);
 *   nimbra_object_call(settings, "WriteSettings", NULL, 0, NULL);
 *   nimbra_object_release(settings);
 *
 * Rules that hold for every function:
 * - Texts are UTF-8 and end with a NUL character.
 * - Functions that can fail return 0 on success and otherwise the error's number; the number,
 *   description and source of the last failure of the calling thread stay readable through
 *   nimbra_error_number(), nimbra_error_description() and nimbra_error_source() until the next
 *   call of a failing function in that thread.
 * - Every text and array inside a nimbra_variant belongs to that variant and is allocated with
 *   malloc; nimbra_variant_clear frees it. A variant that is all zero bytes is Empty.
 *
 * This file is also the contract between the object layer and a component library: a
 * component exports the four functions at the end of this file.
 */
#ifndef NIMBRA_OBJECTS_H
#define NIMBRA_OBJECTS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define NIMBRA_OBJECTS_API __attribute__((visibility("default")))
#else
#define NIMBRA_OBJECTS_API
#endif

/* The type of a variant's value. */
enum nimbra_variant_type {
  NIMBRA_EMPTY = 0,
  NIMBRA_NULL = 1,
  NIMBRA_INTEGER = 2,  /* 16 bits, in value.integer */
  NIMBRA_LONG = 3,     /* 32 bits, in value.integer */
  NIMBRA_DOUBLE = 5,   /* in value.number */
  NIMBRA_DATE = 7,     /* days since 1899-12-30, the fraction is the time of day; value.number */
  NIMBRA_STRING = 8,   /* value.string */
  NIMBRA_BOOLEAN = 11, /* value.boolean: 0 or 1 */
  NIMBRA_BYTE = 17,    /* 0..255, in value.integer */
  NIMBRA_ARRAY = 8204  /* value.array: one dimension of variants */
};

typedef struct nimbra_variant nimbra_variant;

/* A one-dimensional array: count elements, indexed from lower to lower + count - 1. */
typedef struct nimbra_array {
  long lower;
  size_t count;
  nimbra_variant *items;
} nimbra_array;

struct nimbra_variant {
  int type; /* enum nimbra_variant_type */
  union {
    int boolean;
    long long integer;
    double number;
    char *string;
    nimbra_array *array;
  } value;
};

/* How a member is reached: a call or property read; an assignment of a value. */
enum nimbra_invoke_kind { NIMBRA_CALL = 0, NIMBRA_PUT = 1 };

/* ------------------------------------------------------------------------------------------
 * Clients
 * ---------------------------------------------------------------------------------------- */

typedef struct nimbra_object nimbra_object;

/* Creates an object of the component registered under progid. An unknown ProgID, or a
 * component that cannot be loaded, fails with 429 "Error creating object: <progid>". */
NIMBRA_OBJECTS_API long nimbra_object_create(const char *progid, nimbra_object **object);

/* Calls member `name` (case does not matter) with count arguments. Arguments the member treats
 * as in/out receive their new values in args. The result goes to *result when result is not
 * NULL (it is cleared first); otherwise it is dropped. Leave out trailing optional arguments
 * to get their defaults. Member errors keep their own numbers (438: no such member, 450: wrong
 * number of arguments, 13: a type that does not fit). */
NIMBRA_OBJECTS_API long nimbra_object_call(nimbra_object *object, const char *name,
                                           nimbra_variant *args, size_t count,
                                           nimbra_variant *result);

/* Like nimbra_object_call, with the kind of access given (NIMBRA_PUT: the last argument is the
 * value assigned to the property). */
NIMBRA_OBJECTS_API long nimbra_object_invoke(nimbra_object *object, const char *name, int kind,
                                             nimbra_variant *args, size_t count,
                                             nimbra_variant *result);

/* Releases the object; NULL is allowed. */
NIMBRA_OBJECTS_API void nimbra_object_release(nimbra_object *object);

/* The last failure of the calling thread: 0 and "" when there was none. */
NIMBRA_OBJECTS_API long nimbra_error_number(void);
NIMBRA_OBJECTS_API const char *nimbra_error_description(void);
NIMBRA_OBJECTS_API const char *nimbra_error_source(void);

/* Variants. The setters clear the variant first, so it must be initialised (all zero is
 * Empty). nimbra_variant_set_string copies the text (NULL counts as ""); it returns 0, or -1
 * when memory runs out (the variant is then Empty). */
NIMBRA_OBJECTS_API void nimbra_variant_clear(nimbra_variant *variant);
NIMBRA_OBJECTS_API int nimbra_variant_set_string(nimbra_variant *variant, const char *utf8);
NIMBRA_OBJECTS_API void nimbra_variant_set_boolean(nimbra_variant *variant, int value);
NIMBRA_OBJECTS_API void nimbra_variant_set_long(nimbra_variant *variant, long value);
NIMBRA_OBJECTS_API void nimbra_variant_set_double(nimbra_variant *variant, double value);

/* ------------------------------------------------------------------------------------------
 * Components (libraries that provide classes)
 * ---------------------------------------------------------------------------------------- */

/* A failure reported by a component: texts allocated with malloc, freed by the receiver. */
typedef struct nimbra_error_info {
  long number;
  char *description;
  char *source;
} nimbra_error_info;

typedef struct nimbra_component_object nimbra_component_object;

typedef struct nimbra_component_object_functions {
  /* Ends the object. */
  void (*release)(nimbra_component_object *self);
  /* The class name ("PDFPrinterSettings"), owned by the object. */
  const char *(*class_name)(nimbra_component_object *self);
  /* As nimbra_object_invoke; result is never NULL and starts Empty. Returns 0, or the error
   * number with *error filled. The component frees texts it replaces in in/out arguments. */
  long (*invoke)(nimbra_component_object *self, const char *name, int kind,
                 nimbra_variant *args, size_t count, nimbra_variant *result,
                 nimbra_error_info *error);
} nimbra_component_object_functions;

struct nimbra_component_object {
  const nimbra_component_object_functions *functions;
};

/* A class factory of a component. */
typedef struct nimbra_class_factory {
  /* Makes a new object; returns 0, or the error number with *error filled. */
  long (*create_instance)(nimbra_component_object **object, nimbra_error_info *error);
} nimbra_class_factory;

/* The four functions a component library exports (declared here for components to define):
 *   DllGetClassObject: the factory of the class whose CLSID ("{XXXXXXXX-...}", any case) is
 *     given; 0, or 429 when the library has no such class.
 *   DllRegisterServer / DllUnregisterServer: write / remove the library's entries in the
 *     registry file (ProgID, CLSID with the library's path, interface, type library);
 *     0 or the error number.
 *   DllCanUnloadNow: 0 when no object of the library is alive, 1 otherwise. */
typedef long (*nimbra_get_class_object_function)(const char *clsid,
                                                 const nimbra_class_factory **factory);
typedef long (*nimbra_register_function)(void);

#ifdef __cplusplus
}
#endif

#endif /* NIMBRA_OBJECTS_H */
