/* Prints a small fiscal receipt through the ZQRP_GENERIC_10 library: OPEN a device on the
 * receipt printer at HOST:PORT, PRINTFR, CLOSE. The requests are the files open.xml, printfr.xml
 * and close.xml of the folder REQUESTS (default: "requests"); this program puts the printer's
 * address in place of {{ADDRESS}} and {{PORT}}, and the handle OPEN answered in place of
 * {{HANDLE}}.
 *
 * Build with pkg-config:
 *     cc -std=c11 print_receipt.c $(pkg-config --cflags --libs zqrp) -o print_receipt
 * or with CMake, by the CMakeLists.txt beside it (find_package(zqrp)).
 *
 * Try it on the virtual printer of the zqrp command:
 *     zqrp printer --listen 127.0.0.1:9100 --out /tmp/paper &
 *     ZQRP_HOME=/tmp/till ./print_receipt 127.0.0.1 9100 requests
 *     cat /tmp/paper/job-2.txt
 * (ZQRP_HOME is the folder of the library's logs and counters.) */
#include <ZQRP_GENERIC_10.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The whole text of the file NAME in the folder DIR, or NULL. Free it with free(). */
static char* read_request(const char* dir, const char* name) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", dir, name);
  FILE* file = fopen(path, "rb");
  char* text = NULL;
  long size = -1;
  if (file && fseek(file, 0, SEEK_END) == 0 && (size = ftell(file)) >= 0 &&
      fseek(file, 0, SEEK_SET) == 0) {
    text = malloc((size_t)size + 1);
    if (text) text[fread(text, 1, (size_t)size, file)] = '\0';
  }
  if (file) fclose(file);
  if (!text) fprintf(stderr, "cannot read %s\n", path);
  return text;
}

/* TEXT with every KEY replaced by VALUE; TEXT is freed. */
static char* replace(char* text, const char* key, const char* value) {
  char* at;
  while (text && (at = strstr(text, key)) != NULL) {
    const char* rest = at + strlen(key);
    char* result = malloc(strlen(text) + strlen(value) + 1);
    if (result) sprintf(result, "%.*s%s%s", (int)(at - text), text, value, rest);
    free(text);
    text = result;
  }
  return text;
}

/* Runs the export NAME with REQUEST (UTF-8 XML) and prints what it answered. The result XML is
 * copied to RESULT (of RESULT_SIZE bytes) when RESULT is not NULL. Returns the status: 0 success,
 * -1 failure. */
static int call(const char* name, const char* request, char* result, size_t result_size) {
  char* output = NULL;
  char* error = NULL;
  const int status = request ? ZQRP_Call(name, request, &output, &error) : -1;
  printf("%s: status %d\n%s\n", name, status, output ? output : "");
  if (error && *error) printf("error: %s\n", error);
  if (result) snprintf(result, result_size, "%s", output ? output : "");
  ZQRP_Free(output);
  ZQRP_Free(error);
  return status;
}

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    fprintf(stderr, "usage: %s HOST PORT [REQUESTS]\n", argv[0]);
    return 2;
  }
  const char* dir = argc == 4 ? argv[3] : "requests";

  char* request = read_request(dir, "open.xml");
  request = replace(replace(request, "{{ADDRESS}}", argv[1]), "{{PORT}}", argv[2]);
  char result[65536];
  const int opened = call("OPEN", request, result, sizeof result);
  free(request);
  if (opened != 0) return 1;

  /* The handle of the device, between <Handle> and </Handle> in OPEN's result. */
  char handle[32] = "";
  const char* start = strstr(result, "<Handle>");
  if (start) sscanf(start + strlen("<Handle>"), "%31[^<]", handle);

  request = replace(read_request(dir, "printfr.xml"), "{{HANDLE}}", handle);
  const int printed = call("PRINTFR", request, NULL, 0);
  free(request);

  request = replace(read_request(dir, "close.xml"), "{{HANDLE}}", handle);
  const int closed = call("CLOSE", request, NULL, 0);
  free(request);
  return printed == 0 && closed == 0 ? 0 : 1;
}
