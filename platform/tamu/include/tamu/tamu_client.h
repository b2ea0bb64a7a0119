/*
 * Declares the C interface of the modem messaging client library and the getter for the
 * network-access service object. A client is made for a service object, sends synchronous requests
 * that fill a response struct sized by the caller, and is then released. Results are 0 or one of
 * the negative codes below. The handle types are opaque pointers to structs that only the
 * implementation defines.
 */
#pragma once

// The modem messaging client calls: a client instance of a service, synchronous requests and
// release. Results are 0 (TAMU_NO_ERR) or a negative error code.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tamu_service_object* tamu_idl_service_object_type;
typedef struct tamu_client* tamu_client_type;
typedef int tamu_client_error_type;

#define TAMU_NO_ERR 0
#define TAMU_INTERNAL_ERR (-1)
#define TAMU_SERVICE_ERR (-2)
#define TAMU_TIMEOUT_ERR (-3)

typedef void (*tamu_client_ind_cb)(tamu_client_type user_handle, unsigned int msg_id, void* ind_buf,
                                   unsigned int ind_buf_len, void* ind_cb_data);

typedef struct {
    int sched_policy;
    int sched_priority;
    int reserved[6];
} tamu_client_os_params_type;

#define TAMU_CLIENT_INSTANCE_ANY 0xFFFF

// libtamu_cci
tamu_client_error_type tamu_client_init_instance(tamu_idl_service_object_type service_obj,
                                                 int instance_id, tamu_client_ind_cb ind_cb,
                                                 void* ind_cb_data,
                                                 tamu_client_os_params_type* os_params,
                                                 uint32_t timeout, tamu_client_type* user_handle);
tamu_client_error_type tamu_client_send_msg_sync(tamu_client_type user_handle, unsigned int msg_id,
                                                 void* req_c_struct, unsigned int req_c_struct_len,
                                                 void* resp_c_struct,
                                                 unsigned int resp_c_struct_len,
                                                 unsigned int timeout_msecs);
tamu_client_error_type tamu_client_release(tamu_client_type user_handle);

// libtamuservices: the network-access service object of the given interface version.
tamu_idl_service_object_type nas_get_service_object_internal_v01(int32_t idl_maj_version,
                                                                 int32_t idl_min_version,
                                                                 int32_t library_version);

#ifdef __cplusplus
}
#endif
